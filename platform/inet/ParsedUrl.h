// A URL split into its parts without copying: each part views the text it was parsed from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sarnet {

class ParsedUrl {
public:
    // std::nullopt when the text does not begin with a scheme ("name:").
    static std::optional<ParsedUrl> parse(std::string_view url);

    // True for schemes whose paths are hierarchical ("http", "https", "ftp", "file").
    static bool hierarchical(std::string_view scheme);

    std::string_view scheme;
    bool hasAuthority = false;
    std::string_view authority; // between "//" and the path
    std::string_view userName;
    bool hasPassword = false;
    std::string_view password;
    std::string_view host;
    bool hasPort = false;
    std::string_view port;
    std::string_view path;
    bool hasQuery = false;
    std::string_view query; // without '?'
    bool hasFragment = false;
    std::string_view fragment; // without '#'
    // Query and fragment together, from the first '?' or '#'.
    std::string_view extraInfo;
};

} // namespace sarnet
