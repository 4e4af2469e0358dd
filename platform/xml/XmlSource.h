// Reads the bytes of a document to load: a Windows path (mapped through the prefix), or a
// file:, http: or https: URL (through the platform's Internet calls).
#pragma once

#include "platform/xml/ParseFailure.h"

#include <string>
#include <variant>

namespace sarnet::xml {

class XmlSource {
public:
    using Result = std::variant<std::string, ParseFailure>;

    // `location` in the ANSI code page, as file calls take it.
    static Result read(const std::string& location);

private:
    static bool isUrl(const std::string& location);
    static Result readUrl(const std::string& url);
    static Result readFile(const std::string& path);
    static ParseFailure notFound(const std::string& location);
};

} // namespace sarnet::xml
