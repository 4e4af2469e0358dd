// Case-insensitive comparisons of ASCII text: schemes, header names, URL prefixes.
#pragma once

#include <string_view>

namespace sarnet {

class AsciiCase {
public:
    static bool equals(std::string_view a, std::string_view b);
    static bool startsWith(std::string_view text, std::string_view prefix);
};

} // namespace sarnet
