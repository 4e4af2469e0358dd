/*
 * Frees the owned tree, ending every node pointer into it.
 */
#include "platform/xml/XmlTree.h"

namespace sarnet::xml {

XmlTree::~XmlTree() {
    xmlFreeDoc(m_doc);
}

} // namespace sarnet::xml
