/*
 * A fixed list of selected nodes that shares the tree reference. get_item and nextNode both go
 * through itemAt, which wraps a node in a new object on each call. Only nextNode's cursor is
 * locked; the node vector never changes after creation.
 */
#include "platform/xml/DomNodeList.h"

#include "platform/xml/DomNode.h"

#include <new>

namespace sarnet::xml {

DomNodeList* DomNodeList::create(XmlTreePtr tree, std::vector<xmlNodePtr> nodes) {
    return new (std::nothrow) DomNodeList(std::move(tree), std::move(nodes));
}

HRESULT DomNodeList::get_item(LONG index, IXMLDOMNode** listItem) {
    if (!listItem)
        return E_POINTER;
    *listItem = nullptr;
    // A negative index gives S_FALSE, like an index past the end.
    if (index < 0)
        return S_FALSE;
    return itemAt(static_cast<size_t>(index), listItem);
}

HRESULT DomNodeList::get_length(LONG* listLength) {
    if (!listLength)
        return E_POINTER;
    *listLength = static_cast<LONG>(m_nodes.size());
    return S_OK;
}

HRESULT DomNodeList::nextNode(IXMLDOMNode** nextItem) {
    if (!nextItem)
        return E_POINTER;
    *nextItem = nullptr;
    std::lock_guard lock(m_mutex);
    const HRESULT hr = itemAt(m_next, nextItem);
    // The cursor moves only when an item was returned, so after the end or an allocation failure
    // it stays where it was.
    if (hr == S_OK)
        ++m_next;
    return hr;
}

HRESULT DomNodeList::reset() {
    std::lock_guard lock(m_mutex);
    m_next = 0;
    return S_OK;
}

HRESULT DomNodeList::itemAt(size_t index, IXMLDOMNode** item) const {
    if (index >= m_nodes.size())
        return S_FALSE;
    DomNode* node = DomNode::create(m_tree, m_nodes[index]);
    if (!node)
        return E_OUTOFMEMORY;
    *item = node;
    return S_OK;
}

} // namespace sarnet::xml
