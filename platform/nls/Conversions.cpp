/*
 * Implements GetACP, GetOEMCP, IsValidCodePage, MultiByteToWideChar and WideCharToMultiByte. Each
 * conversion validates its buffers, resolves the page through CodePage and checks the flags
 * allowed for that page. It then converts the whole input into a temporary string, which deliver
 * copies out or reports the size of. UTF-8 goes through the local decoder and encoder, and the
 * single-byte pages through CodePage::decodeByte and encodeUnit.
 */
#include "platform/nls/Conversions.h"

#include "platform/kernel/LastError.h"
#include "platform/nls/CodePage.h"

#include <algorithm>
#include <cstring>
#include <string>

using sarnet::CodePage;

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Code points from U+10000 become a surrogate pair. For U+1F600, subtracting 0x10000 gives 0xF600,
// so the pair is D800+0x3D = D83D and DC00+0x200 = DE00.
void appendCodePoint(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF are invalid. Each
// invalid sequence (its longest valid beginning, at least one byte) becomes U+FFFD.
bool decodeUtf8(const unsigned char* s, std::size_t n, std::u16string& out) {
    bool valid = true;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // length stays 0 for bytes that cannot lead a sequence: 0x80..0xC1 and 0xF5..0xFF. low and
        // high bound only the second byte.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0F;
            // E0 needs A0..BF to exclude overlong three-byte forms, and ED needs 80..9F so that
            // surrogate code points cannot be encoded.
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07;
            // F0 needs 90..BF to exclude overlong four-byte forms, and F4 needs 80..8F to stay at
            // or below U+10FFFF.
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        }
        // used counts the lead plus each accepted continuation byte. On failure the offending byte
        // is not counted, so it starts the next sequence.
        std::size_t used = 1;
        bool complete = length != 0;
        for (; complete && used < length; ++used) {
            if (i + used >= n) {
                complete = false;
                break;
            }
            const unsigned char c = s[i + used];
            const unsigned char min = used == 1 ? low : 0x80;
            const unsigned char max = used == 1 ? high : 0xBF;
            if (c < min || c > max) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (complete) {
            appendCodePoint(out, cp);
        } else {
            out.push_back(kReplacement);
            valid = false;
        }
        // For E2 82 41, E2 and 82 are accepted and 41 fails, so one U+FFFD covers two bytes and
        // 'A' is decoded next. An E2 82 cut off at the end of input likewise yields one U+FFFD.
        i += used;
    }
    return valid;
}

// Takes code points up to U+10FFFF; U+20AC, for example, gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Lone surrogates become U+FFFD; false when there was one.
bool encodeUtf8(const char16_t* s, std::size_t n, std::string& out) {
    bool valid = true;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = s[i];
        // A high surrogate followed by a low one is a single code point: D83D DE00 gives U+1F600
        // and four bytes.
        if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(s[i + 1])) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                (static_cast<char32_t>(s[i + 1]) - 0xDC00));
            ++i;
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            // The replacement goes out as the three bytes EF BF BD.
            appendUtf8(out, kReplacement);
            valid = false;
        } else {
            appendUtf8(out, u);
        }
    }
    return valid;
}

// Characters the page lacks become the default character; true when one did.
bool encodeSingleByte(UINT page, const char16_t* s, std::size_t n, char defaultChar,
                      std::string& out) {
    bool usedDefault = false;
    for (std::size_t i = 0; i < n; ++i) {
        // After a pair, s[i] is the low surrogate, which the check below turns into the one
        // default byte for the whole character. A lone surrogate gets a default byte too.
        if (isHighSurrogate(s[i]) && i + 1 < n && isLowSurrogate(s[i + 1])) {
            ++i; // one character, one default
        }
        if (const auto byte = CodePage::encodeUnit(page, s[i]); byte && !isLowSurrogate(s[i])) {
            out.push_back(static_cast<char>(*byte));
        } else {
            out.push_back(defaultChar);
            usedDefault = true;
        }
    }
    return usedDefault;
}

// Copies a result into the caller's buffer, or reports its size when the buffer size is 0.
template <typename Char>
int deliver(const std::basic_string<Char>& result, Char* buffer, int bufferSize) {
    // A size past INT32_MAX cannot be returned as an int, so the call fails instead.
    if (result.size() > static_cast<std::size_t>(INT32_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int size = static_cast<int>(result.size());
    if (bufferSize == 0) {
        return size;
    }
    // On this failure the buffer still holds the first bufferSize units as a partial copy.
    if (size > bufferSize) {
        std::copy_n(result.begin(), bufferSize, buffer);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(result.begin(), result.end(), buffer);
    return size;
}

// A source is required, and its size must be a positive count or -1 for NUL-terminated. The target
// size is 0 for a size query, or positive with a non-null target. Source and target may not be the
// same pointer.
bool badBuffers(const void* source, int sourceSize, const void* target, int targetSize) {
    return source == nullptr || sourceSize == 0 || sourceSize < -1 || targetSize < 0 ||
           (target == nullptr && targetSize != 0) || (target != nullptr && target == source);
}

} // namespace

UINT GetACP() {
    return CodePage::ansi();
}

// The OEM page is not used by anything here; the ANSI page serves in its place.
UINT GetOEMCP() {
    return CodePage::ansi();
}

BOOL IsValidCodePage(UINT codePage) {
    return CodePage::isSupported(codePage) ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteSize,
                        LPWSTR wide, int wideSize) {
    if (badBuffers(multiByte, multiByteSize, wide, wideSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto page = CodePage::resolve(codePage);
    if (!page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // UTF-8 accepts only MB_ERR_INVALID_CHARS. The single-byte pages also accept the composition
    // and glyph flags, but the mapping below is one byte to one unit either way. PRECOMPOSED and
    // COMPOSITE together are refused.
    const DWORD allowed = *page == CodePage::Utf8 ? MB_ERR_INVALID_CHARS
                                                  : MB_PRECOMPOSED | MB_COMPOSITE |
                                                        MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    if ((flags & ~allowed) != 0 ||
        (flags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // With -1 the terminating NUL is included, so "hi" gives 3 units and the output ends in a NUL.
    const std::size_t length =
        multiByteSize == -1 ? std::strlen(multiByte) + 1 : static_cast<std::size_t>(multiByteSize);
    const auto* bytes = reinterpret_cast<const unsigned char*>(multiByte);
    std::u16string result;
    result.reserve(length);
    if (*page == CodePage::Utf8) {
        // Without MB_ERR_INVALID_CHARS, invalid UTF-8 is not an error and the result carries
        // U+FFFD in its place.
        if (!decodeUtf8(bytes, length, result) && (flags & MB_ERR_INVALID_CHARS) != 0) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        for (std::size_t i = 0; i < length; ++i) {
            result.push_back(CodePage::decodeByte(*page, bytes[i]));
        }
    }
    return deliver(result, wide, wideSize);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideSize, LPSTR multiByte,
                        int multiByteSize, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (badBuffers(wide, wideSize, multiByte, multiByteSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto page = CodePage::resolve(codePage);
    if (!page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t length = wideSize == -1 ? std::char_traits<char16_t>::length(wide) + 1
                                              : static_cast<std::size_t>(wideSize);
    std::string result;
    result.reserve(length);
    if (*page == CodePage::Utf8) {
        // UTF-8 has every character: a default character makes no sense there.
        if (defaultChar != nullptr || usedDefaultChar != nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if ((flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        if (!encodeUtf8(wide, length, result) && (flags & WC_ERR_INVALID_CHARS) != 0) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        return deliver(result, multiByte, multiByteSize);
    }
    const DWORD allowed =
        WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
    if ((flags & ~allowed) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // When no default character is given, '?' is used; otherwise only the first character of
    // defaultChar is taken.
    const bool used =
        encodeSingleByte(*page, wide, length, defaultChar != nullptr ? *defaultChar : '?', result);
    // Set whenever the pointer is given, and set to FALSE when every character mapped.
    if (usedDefaultChar != nullptr) {
        *usedDefaultChar = used ? TRUE : FALSE;
    }
    return deliver(result, multiByte, multiByteSize);
}
