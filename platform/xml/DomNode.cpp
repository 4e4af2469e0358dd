/*
 * Node objects built over a shared tree reference and one node of that tree. Each instance method
 * forwards its own tree and node to a static helper, and DomDocument calls the same helpers with
 * its root. A missing node gives an empty string. A selection over an empty tree gives an empty
 * list from selectNodesFrom and S_FALSE from selectSingleNodeFrom. A selection whose query fails
 * gives E_FAIL.
 */
#include "platform/xml/DomNode.h"

#include "platform/xml/DomNodeList.h"
#include "platform/xml/DomStrings.h"
#include "platform/xml/XmlNodeText.h"
#include "platform/xml/XmlSelection.h"

#include <new>

namespace sarnet::xml {

DomNode* DomNode::create(XmlTreePtr tree, xmlNodePtr node) {
    // The nothrow new turns an allocation failure into null, which callers report as
    // E_OUTOFMEMORY.
    return new (std::nothrow) DomNode(std::move(tree), node);
}

HRESULT DomNode::get_nodeName(BSTR* name) {
    return nodeName(m_node, name);
}

HRESULT DomNode::get_text(BSTR* text) {
    return nodeText(m_node, text);
}

HRESULT DomNode::get_xml(BSTR* xmlString) {
    return nodeXml(m_tree, m_node, xmlString);
}

HRESULT DomNode::selectNodes(BSTR queryString, IXMLDOMNodeList** resultList) {
    return selectNodesFrom(m_tree, m_node, queryString, resultList);
}

HRESULT DomNode::selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) {
    return selectSingleNodeFrom(m_tree, m_node, queryString, resultNode);
}

HRESULT DomNode::nodeName(xmlNodePtr node, BSTR* name) {
    return DomStrings::toBstr(node ? XmlNodeText::name(node) : std::string(), name);
}

HRESULT DomNode::nodeText(xmlNodePtr node, BSTR* text) {
    return DomStrings::toBstr(node ? XmlNodeText::text(node) : std::string(), text);
}

HRESULT DomNode::nodeXml(const XmlTreePtr& tree, xmlNodePtr node, BSTR* xmlString) {
    // Serialising needs both the tree and the node; if either is missing, the result is an empty
    // string.
    return DomStrings::toBstr(tree && node ? XmlNodeText::xml(*tree, node) : std::string(),
                              xmlString);
}

HRESULT DomNode::selectNodesFrom(const XmlTreePtr& tree, xmlNodePtr node, BSTR queryString,
                                 IXMLDOMNodeList** resultList) {
    if (!resultList)
        return E_POINTER;
    *resultList = nullptr;
    std::vector<xmlNodePtr> nodes;
    // With no tree or node, the list is still created, just empty, so callers always get a list on
    // success.
    if (tree && node) {
        auto selected = XmlSelection::select(*tree, node, DomStrings::toUtf8(queryString));
        if (!selected)
            return E_FAIL;
        nodes = std::move(*selected);
    }
    DomNodeList* list = DomNodeList::create(tree, std::move(nodes));
    if (!list)
        return E_OUTOFMEMORY;
    *resultList = list;
    return S_OK;
}

HRESULT DomNode::selectSingleNodeFrom(const XmlTreePtr& tree, xmlNodePtr node, BSTR queryString,
                                      IXMLDOMNode** resultNode) {
    if (!resultNode)
        return E_POINTER;
    *resultNode = nullptr;
    // S_FALSE with a null result means nothing was found; this also covers a document that has
    // nothing loaded.
    if (!tree || !node)
        return S_FALSE;
    auto selected = XmlSelection::select(*tree, node, DomStrings::toUtf8(queryString));
    if (!selected)
        return E_FAIL;
    if (selected->empty())
        return S_FALSE;
    // Only the first selected node is wrapped, and it shares the tree reference.
    DomNode* found = create(tree, selected->front());
    if (!found)
        return E_OUTOFMEMORY;
    *resultNode = found;
    return S_OK;
}

} // namespace sarnet::xml
