/*
 * Holds the loaded tree, the last load's failure and the async flag, all behind one mutex. load
 * reads the named source and parses its bytes, and loadXML parses the given text. Both hand their
 * result to finishLoad, which either installs the new tree and clears the failure, or drops the
 * tree and keeps the failure for get_parseError. The node methods take a snapshot of the tree
 * under the lock and then call DomNode's shared helpers with the tree's document as the root node.
 * A load that replaces the tree therefore cannot free it in the middle of one of these calls.
 */
#include "platform/xml/DomDocument.h"

#include "platform/nls/Ansi.h"
#include "platform/xml/DomNode.h"
#include "platform/xml/DomParseError.h"
#include "platform/xml/DomStrings.h"
#include "platform/xml/XmlParser.h"
#include "platform/xml/XmlSource.h"

namespace sarnet::xml {

XmlTreePtr DomDocument::tree() const {
    // A copy is returned under the lock, so callers keep the tree alive after the lock is
    // released.
    std::lock_guard lock(m_mutex);
    return m_tree;
}

xmlNodePtr DomDocument::root(const XmlTreePtr& tree) {
    // The tree's document is used as the node for the document itself; with no tree there is no
    // root, and the helpers then give an empty result.
    return tree ? reinterpret_cast<xmlNodePtr>(tree->doc()) : nullptr;
}

HRESULT DomDocument::get_nodeName(BSTR* name) {
    return DomStrings::toBstr("#document", name);
}

HRESULT DomDocument::get_text(BSTR* text) {
    const XmlTreePtr current = tree();
    return DomNode::nodeText(root(current), text);
}

HRESULT DomDocument::get_xml(BSTR* xmlString) {
    const XmlTreePtr current = tree();
    return DomNode::nodeXml(current, root(current), xmlString);
}

HRESULT DomDocument::selectNodes(BSTR queryString, IXMLDOMNodeList** resultList) {
    const XmlTreePtr current = tree();
    return DomNode::selectNodesFrom(current, root(current), queryString, resultList);
}

HRESULT DomDocument::selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) {
    const XmlTreePtr current = tree();
    return DomNode::selectSingleNodeFrom(current, root(current), queryString, resultNode);
}

HRESULT DomDocument::get_parseError(IXMLDOMParseError** errorObj) {
    if (!errorObj)
        return E_POINTER;
    ParseFailure failure;
    {
        std::lock_guard lock(m_mutex);
        // The failure is copied under the lock and the error object is built outside it.
        failure = m_failure;
    }
    *errorObj = DomParseError::create(std::move(failure));
    return *errorObj ? S_OK : E_OUTOFMEMORY;
}

HRESULT DomDocument::get_async(VARIANT_BOOL* isAsync) {
    if (!isAsync)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *isAsync = m_async;
    return S_OK;
}

HRESULT DomDocument::put_async(VARIANT_BOOL isAsync) {
    std::lock_guard lock(m_mutex);
    m_async = isAsync ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DomDocument::load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) {
    if (!isSuccessful)
        return E_POINTER;
    *isSuccessful = VARIANT_FALSE;
    if (xmlSource.vt != VT_BSTR)
        return E_INVALIDARG;
    const BSTR source = xmlSource.bstrVal;
    // A null BSTR becomes an empty location, which is then converted from UTF-16 to the 8-bit form
    // the reader takes.
    const std::string location =
        Ansi::fromUtf16(source ? std::u16string_view(source, SysStringLen(source)) : u"");
    auto read = XmlSource::read(location);
    // A read failure goes through finishLoad as well, so it replaces the tree and get_parseError
    // reports it.
    if (auto* failure = std::get_if<ParseFailure>(&read))
        return finishLoad(std::move(*failure), isSuccessful);
    return finishLoad(XmlParser::parseBytes(std::get<std::string>(read), Ansi::toUtf8(location)),
                      isSuccessful);
}

HRESULT DomDocument::loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) {
    if (!isSuccessful)
        return E_POINTER;
    *isSuccessful = VARIANT_FALSE;
    return finishLoad(XmlParser::parseUtf8Text(DomStrings::toUtf8(bstrXML)), isSuccessful);
}

HRESULT DomDocument::finishLoad(std::variant<XmlTreePtr, ParseFailure> result,
                                VARIANT_BOOL* isSuccessful) {
    std::lock_guard lock(m_mutex);
    if (auto* parsed = std::get_if<XmlTreePtr>(&result)) {
        m_tree = std::move(*parsed);
        m_failure = ParseFailure();
        *isSuccessful = VARIANT_TRUE;
        return S_OK;
    }
    // A failed load leaves the document empty, not holding the previous tree; the call then
    // returns S_FALSE.
    m_tree.reset();
    m_failure = std::move(std::get<ParseFailure>(result));
    *isSuccessful = VARIANT_FALSE;
    return S_FALSE;
}

} // namespace sarnet::xml
