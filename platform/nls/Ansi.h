// Conversions the system code uses everywhere: strings in the thread's ANSI code page, UTF-16
// and UTF-8. Characters a page lacks become "?"; malformed UTF-8 becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace sarnet {

class Ansi {
public:
    static std::u16string toUtf16(std::string_view ansi);
    static std::string fromUtf16(std::u16string_view wide);

    static std::u16string utf8ToUtf16(std::string_view utf8);
    static std::string utf16ToUtf8(std::u16string_view wide);

    static std::string toUtf8(std::string_view ansi);
    static std::string fromUtf8(std::string_view utf8);
};

} // namespace sarnet
