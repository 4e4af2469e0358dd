// A parsed document: owns the libxml2 tree that every node object of the document points into,
// so that nodes handed out stay valid after the document loads something else.
#pragma once

#include <libxml/tree.h>

#include <memory>

namespace sarnet::xml {

class XmlTree {
public:
    // Takes over the tree.
    explicit XmlTree(xmlDocPtr doc, bool hasDeclaration)
        : m_doc(doc), m_hasDeclaration(hasDeclaration) {}
    ~XmlTree();
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    xmlDocPtr doc() const { return m_doc; }
    // Whether the source began with an XML declaration, which the document's text repeats.
    bool hasDeclaration() const { return m_hasDeclaration; }

private:
    xmlDocPtr m_doc;
    bool m_hasDeclaration;
};

using XmlTreePtr = std::shared_ptr<const XmlTree>;

} // namespace sarnet::xml
