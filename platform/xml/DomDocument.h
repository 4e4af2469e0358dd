// The DOM document (CLSID_DOMDocument): loads a document, keeps its tree and the last load's
// parse error, and answers the node methods for the document node.
#pragma once

#include "platform/xml/DomObject.h"
#include "platform/xml/ParseFailure.h"
#include "platform/xml/XmlTree.h"

#include <mutex>
#include <string>
#include <variant>

namespace sarnet::xml {

class DomDocument final : public DomObject<IXMLDOMDocument, IXMLDOMNode> {
public:
    DomDocument() = default;

    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_xml(BSTR* xmlString) override;
    HRESULT STDMETHODCALLTYPE selectNodes(BSTR queryString, IXMLDOMNodeList** resultList) override;
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) override;

    HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** errorObj) override;
    HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* isAsync) override;
    HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL isAsync) override;
    HRESULT STDMETHODCALLTYPE load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) override;
    HRESULT STDMETHODCALLTYPE loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) override;

private:
    // The tree as it is now; nodes handed out keep their own reference.
    XmlTreePtr tree() const;
    static xmlNodePtr root(const XmlTreePtr& tree);
    // Keeps a successful parse as the document, or empties it and keeps the failure.
    HRESULT finishLoad(std::variant<XmlTreePtr, ParseFailure> result, VARIANT_BOOL* isSuccessful);

    mutable std::mutex m_mutex;
    XmlTreePtr m_tree;                   // guarded by m_mutex
    ParseFailure m_failure;              // guarded by m_mutex
    VARIANT_BOOL m_async = VARIANT_TRUE; // guarded by m_mutex
};

} // namespace sarnet::xml
