// Parses documents with libxml2 the safe way: nothing is fetched from the network, external
// entities and DTDs are never loaded and entities are not substituted; white space between
// elements is dropped as the DOM does by default.
#pragma once

#include "platform/xml/ParseFailure.h"
#include "platform/xml/XmlTree.h"

#include <string_view>
#include <variant>

namespace sarnet::xml {

class XmlParser {
public:
    using Result = std::variant<XmlTreePtr, ParseFailure>;

    // Bytes as read from a file or URL; their own byte-order mark or declaration names the
    // encoding.
    static Result parseBytes(std::string_view bytes, std::string_view url);
    // Text that is already decoded (a string handed to loadXML): any encoding the declaration
    // names is ignored.
    static Result parseUtf8Text(std::string_view utf8);

private:
    static Result parse(std::string_view bytes, std::string_view url, const char* encoding);
    static bool startsWithDeclaration(std::string_view bytes);
};

} // namespace sarnet::xml
