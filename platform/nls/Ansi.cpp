/*
 * Turns MultiByteToWideChar and WideCharToMultiByte into string-returning conversions. The ANSI
 * variants use the thread's ANSI page and the UTF-8 variants use CP_UTF8. The ANSI-to-UTF-8 pair
 * goes through UTF-16 unless the ANSI page is itself UTF-8.
 */
#include "platform/nls/Ansi.h"

#include "platform/nls/Conversions.h"

#include <climits>

namespace sarnet {
namespace {

// Strings longer than an int can count are cut at that length rather than refused.
int clampedSize(std::size_t size) {
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// Measures with a null buffer, then converts into a string of exactly that size. Passing an
// explicit length means no terminator is added, and a failed measure gives 0 and so an empty
// string.
std::u16string decode(UINT page, std::string_view text) {
    // Empty input returns at once because the conversion functions refuse a source size of 0.
    if (text.empty()) {
        return {};
    }
    const int size = clampedSize(text.size());
    const int needed = MultiByteToWideChar(page, 0, text.data(), size, nullptr, 0);
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    if (needed > 0) {
        MultiByteToWideChar(page, 0, text.data(), size, out.data(), needed);
    }
    return out;
}

std::string encode(UINT page, std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = clampedSize(text.size());
    const int needed =
        WideCharToMultiByte(page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(needed), '\0');
    if (needed > 0) {
        WideCharToMultiByte(page, 0, text.data(), size, out.data(), needed, nullptr, nullptr);
    }
    return out;
}

} // namespace

std::u16string Ansi::toUtf16(std::string_view ansi) {
    return decode(CP_THREAD_ACP, ansi);
}

std::string Ansi::fromUtf16(std::u16string_view wide) {
    return encode(CP_THREAD_ACP, wide);
}

std::u16string Ansi::utf8ToUtf16(std::string_view utf8) {
    return decode(CP_UTF8, utf8);
}

std::string Ansi::utf16ToUtf8(std::u16string_view wide) {
    return encode(CP_UTF8, wide);
}

std::string Ansi::toUtf8(std::string_view ansi) {
    // With a UTF-8 ANSI page the bytes are already UTF-8 and are copied unchanged, so malformed
    // sequences are not replaced here.
    if (GetACP() == CP_UTF8) {
        return std::string(ansi);
    }
    return utf16ToUtf8(toUtf16(ansi));
}

std::string Ansi::fromUtf8(std::string_view utf8) {
    if (GetACP() == CP_UTF8) {
        return std::string(utf8);
    }
    return fromUtf16(utf8ToUtf16(utf8));
}

} // namespace sarnet
