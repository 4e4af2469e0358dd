// Conversions between the 8-bit strings of the A calls (the Windows-1252 code page), the
// UTF-16 strings of the W calls, and UTF-8 for what leaves the platform (handlers, stderr).
#pragma once

#include "platform/base/Types.h"

#include <string>

namespace sarnet {

class TextCodec {
public:
    static std::u16string ansiToWide(const char* text);
    static std::u16string ansiToWide(const char* text, std::size_t length);
    // Characters outside the code page become '?'.
    static std::string wideToAnsi(const WCHAR* text);
    static std::string wideToAnsi(const std::u16string& text);
    // Lone surrogates become U+FFFD.
    static std::string wideToUtf8(const std::u16string& text);
    static std::string ansiToUtf8(const char* text);

private:
    static char16_t ansiChar(unsigned char c);
    static char wideChar(char16_t c);
};

} // namespace sarnet
