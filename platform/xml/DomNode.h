// A node of a loaded document. It keeps the document's tree alive, so it stays valid after
// the document is released or loads another.
#pragma once

#include "platform/xml/DomObject.h"
#include "platform/xml/XmlTree.h"

namespace sarnet::xml {

class DomNode final : public DomObject<IXMLDOMNode> {
public:
    // A new node object with one reference; null when out of memory.
    static DomNode* create(XmlTreePtr tree, xmlNodePtr node);

    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_xml(BSTR* xmlString) override;
    HRESULT STDMETHODCALLTYPE selectNodes(BSTR queryString, IXMLDOMNodeList** resultList) override;
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) override;

    // The node methods for any node of a tree, shared with the document itself.
    static HRESULT nodeName(xmlNodePtr node, BSTR* name);
    static HRESULT nodeText(xmlNodePtr node, BSTR* text);
    static HRESULT nodeXml(const XmlTreePtr& tree, xmlNodePtr node, BSTR* xmlString);
    static HRESULT selectNodesFrom(const XmlTreePtr& tree, xmlNodePtr node, BSTR queryString,
                                   IXMLDOMNodeList** resultList);
    static HRESULT selectSingleNodeFrom(const XmlTreePtr& tree, xmlNodePtr node, BSTR queryString,
                                        IXMLDOMNode** resultNode);

private:
    DomNode(XmlTreePtr tree, xmlNodePtr node) : m_tree(std::move(tree)), m_node(node) {}

    XmlTreePtr m_tree;
    xmlNodePtr m_node;
};

} // namespace sarnet::xml
