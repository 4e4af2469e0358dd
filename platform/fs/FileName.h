// File name comparison as the platform does it: names are equal regardless of case, and
// search patterns use * and ? wildcards. Names are UTF-8, as on the Linux side of a path.
#pragma once

#include <string>
#include <string_view>

namespace sarnet {

class FileName {
public:
    // True when both names are the same apart from letter case.
    static bool equalIgnoreCase(std::string_view a, std::string_view b);

    // Name order regardless of case, as folder listings are sorted.
    static bool lessIgnoreCase(std::string_view a, std::string_view b);

    // True when `name` matches `pattern`: * is any run of characters, ? exactly one, letter
    // case is ignored, "*.*" matches every name and a trailing ".*" also matches no extension.
    static bool matches(std::string_view pattern, std::string_view name);

    // True when a name holds a character the platform forbids in file names (< > : " | ? *
    // and control characters).
    static bool hasInvalidCharacter(std::string_view name);

    static bool hasWildcard(std::string_view name);

private:
    static std::u32string foldedCodePoints(std::string_view utf8);
};

} // namespace sarnet
