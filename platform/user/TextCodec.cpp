/*
 * Converts text between the 8-bit code page, UTF-16 and UTF-8. A byte maps to UTF-16 through
 * ansiChar, which takes 0x80..0x9F from kHighControls and keeps every other byte's value as is.
 * wideChar reverses this with a scan of the same table and falls back to '?'. The string functions
 * loop over these helpers, and wideToUtf8 joins surrogate pairs before encoding them with
 * appendUtf8.
 */
#include "platform/user/TextCodec.h"

namespace sarnet {
namespace {

// 0x80..0x9F of the code page; the rest of its upper half equals Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Picks the 1- to 4-byte UTF-8 form by code point range; for example 0xE9 becomes 0xC3 (0xC0 | 3)
// then 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char16_t TextCodec::ansiChar(unsigned char c) {
    if (c >= 0x80 && c < 0xA0)
        return kHighControls[c - 0x80];
    return c;
}

// Bytes below 0x80 and 0xA0..0xFF round-trip unchanged; anything else has to be one of the 32
// table entries or it becomes '?'.
char TextCodec::wideChar(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// A null pointer gives an empty string rather than a failure, so ansiToUtf8(nullptr) also yields
// "".
std::u16string TextCodec::ansiToWide(const char* text) {
    if (text == nullptr)
        return {};
    return ansiToWide(text, std::char_traits<char>::length(text));
}

std::u16string TextCodec::ansiToWide(const char* text, std::size_t length) {
    std::u16string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        out += ansiChar(static_cast<unsigned char>(text[i]));
    return out;
}

std::string TextCodec::wideToAnsi(const WCHAR* text) {
    if (text == nullptr)
        return {};
    return wideToAnsi(std::u16string(text));
}

std::string TextCodec::wideToAnsi(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A surrogate pair is one character, which the code page cannot hold.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            ++i;
        out += wideChar(c);
    }
    return out;
}

std::string TextCodec::wideToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is then
            // written as four bytes.
            appendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

std::string TextCodec::ansiToUtf8(const char* text) {
    return wideToUtf8(ansiToWide(text));
}

} // namespace sarnet
