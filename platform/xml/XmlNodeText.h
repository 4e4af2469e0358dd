// What a node shows as text: its name, its text content and its XML, in UTF-8.
#pragma once

#include "platform/xml/XmlTree.h"

#include <string>

namespace sarnet::xml {

class XmlNodeText {
public:
    static std::string name(xmlNodePtr node);
    // Text of the node and its descendants, leading and trailing white space removed.
    static std::string text(xmlNodePtr node);
    // A document gives its declaration (when its source had one, without an encoding: the
    // text is a string, no longer bytes) and each top-level node, each line ended by CR LF.
    static std::string xml(const XmlTree& tree, xmlNodePtr node);

private:
    static std::string dump(xmlDocPtr doc, xmlNodePtr node);
    static std::string declaration(xmlDocPtr doc);
};

} // namespace sarnet::xml
