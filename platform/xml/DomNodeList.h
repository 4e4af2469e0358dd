// The nodes selectNodes found, with the list's own position for nextNode.
#pragma once

#include "platform/xml/DomObject.h"
#include "platform/xml/XmlTree.h"

#include <mutex>
#include <vector>

namespace sarnet::xml {

class DomNodeList final : public DomObject<IXMLDOMNodeList> {
public:
    // A new list with one reference; null when out of memory.
    static DomNodeList* create(XmlTreePtr tree, std::vector<xmlNodePtr> nodes);

    HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** listItem) override;
    HRESULT STDMETHODCALLTYPE get_length(LONG* listLength) override;
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** nextItem) override;
    HRESULT STDMETHODCALLTYPE reset() override;

private:
    DomNodeList(XmlTreePtr tree, std::vector<xmlNodePtr> nodes)
        : m_tree(std::move(tree)), m_nodes(std::move(nodes)) {}
    HRESULT itemAt(size_t index, IXMLDOMNode** item) const;

    XmlTreePtr m_tree;
    std::vector<xmlNodePtr> m_nodes;
    std::mutex m_mutex;
    size_t m_next = 0; // guarded by m_mutex
};

} // namespace sarnet::xml
