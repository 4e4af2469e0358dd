/*
 * Turns libxml2 nodes into the UTF-8 strings the DOM getters hand out. Non-element kinds get fixed
 * '#' names, and other nodes get prefix:name. Text is the node's content with XML white space
 * trimmed. XML is libxml2's own serialisation, except that a document is assembled from its
 * declaration and its top-level children.
 */
#include "platform/xml/XmlNodeText.h"

#include <memory>

namespace sarnet::xml {

namespace {

struct BufferDeleter {
    void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
};

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string XmlNodeText::name(xmlNodePtr node) {
    switch (node->type) {
    case XML_DOCUMENT_NODE:
        return "#document";
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    default:
        break;
    }
    // Elements and attributes: prefix x and name item give "x:item", and an unprefixed node gives
    // its name alone.
    std::string result;
    if (node->ns && node->ns->prefix)
        result = reinterpret_cast<const char*>(node->ns->prefix) + std::string(":");
    if (node->name)
        result += reinterpret_cast<const char*>(node->name);
    return result;
}

std::string XmlNodeText::text(xmlNodePtr node) {
    // libxml2 allocates the content, so it is freed right after copying; null content reads as
    // empty.
    xmlChar* content = xmlNodeGetContent(node);
    std::string result = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    size_t begin = 0;
    // Only the four XML space characters are trimmed, so " First " becomes "First". All-space
    // content becomes empty because end stops at begin.
    while (begin < result.size() && isXmlSpace(result[begin]))
        ++begin;
    size_t end = result.size();
    while (end > begin && isXmlSpace(result[end - 1]))
        --end;
    return result.substr(begin, end - begin);
}

std::string XmlNodeText::xml(const XmlTree& tree, xmlNodePtr node) {
    if (node->type != XML_DOCUMENT_NODE)
        return dump(tree.doc(), node);
    std::string result;
    if (tree.hasDeclaration())
        result = declaration(tree.doc()) + "\r\n";
    for (xmlNodePtr child = node->children; child; child = child->next)
        result += dump(tree.doc(), child) + "\r\n";
    return result;
}

std::string XmlNodeText::dump(xmlDocPtr doc, xmlNodePtr node) {
    std::unique_ptr<xmlBuffer, BufferDeleter> buffer(xmlBufferCreate());
    // Level 0 and format 0 add no indentation or line breaks of their own. Any failure yields an
    // empty string.
    if (!buffer || xmlNodeDump(buffer.get(), doc, node, 0, 0) < 0)
        return {};
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<size_t>(xmlBufferLength(buffer.get())));
}

std::string XmlNodeText::declaration(xmlDocPtr doc) {
    std::string result = "<?xml version=\"";
    result += doc->version ? reinterpret_cast<const char*>(doc->version) : "1.0";
    result += "\"";
    // Only 1 and 0 write a standalone attribute; any other value leaves it out.
    if (doc->standalone == 1)
        result += " standalone=\"yes\"";
    else if (doc->standalone == 0)
        result += " standalone=\"no\"";
    return result + "?>";
}

} // namespace sarnet::xml
