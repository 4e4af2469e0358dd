/*
 * Converts between raw bytes and %XX escapes one byte at a time. decode turns each well-formed
 * escape into its byte and keeps everything else; encode writes each chosen byte as '%' plus two
 * uppercase hex digits.
 */
#include "platform/inet/UrlEscaping.h"

#include <cctype>

namespace sarnet {
namespace {

// Value of one hex digit in either case, or -1 so decode can tell a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool unsafe(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) {
        return true;
    }
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string UrlEscaping::decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both following characters must exist and be hex. "a%2Fb" becomes "a/b", while "%G1" or a
        // trailing "%4" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string UrlEscaping::encode(std::string_view text, Encode which, bool percent) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // SpacesOnly escapes nothing but ' ', yet '%' is still added when percent is set. A space
        // becomes "%20" from kHex[0x2] and kHex[0x0], and '%' becomes "%25".
        const bool escape =
            (which == Encode::SpacesOnly ? c == ' ' : unsafe(c)) || (percent && c == '%');
        if (escape) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace sarnet
