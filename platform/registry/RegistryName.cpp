/*
 * Gives key and value names a folded form to compare by, and splits backslash-separated key paths
 * into names. Folding upper-cases one byte at a time in Windows-1252, so the folded string always
 * has the same length as the name.
 */
#include "platform/registry/RegistryName.h"

#include "platform/base/Errors.h"

namespace sarnet {
namespace {

unsigned char upper(unsigned char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 0x20);
    }
    // Windows-1252: the accented small letters sit 0x20 above their capitals, except the
    // division sign; a few more have their capitals elsewhere.
    if (c >= 0xe0 && c <= 0xfe && c != 0xf7) {
        return static_cast<unsigned char>(c - 0x20);
    }
    switch (c) {
    case 0x9a: // s caron
        return 0x8a;
    case 0x9c: // oe
        return 0x8c;
    case 0x9e: // z caron
        return 0x8e;
    case 0xff: // y diaeresis
        return 0x9f;
    default:
        return c;
    }
}

} // namespace

std::string RegistryName::fold(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = static_cast<char>(upper(static_cast<unsigned char>(c)));
    }
    return folded;
}

LONG RegistryName::split(std::string_view path, std::vector<std::string_view>& names) {
    names.clear();
    // Only one trailing backslash is dropped. "A\B\" yields A and B, but "A\B\\" keeps an empty
    // last name and fails.
    if (!path.empty() && path.back() == '\\') {
        path.remove_suffix(1);
    }
    // An empty path, or a lone backslash, names the base key itself: no names and success.
    if (path.empty()) {
        return ERROR_SUCCESS;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        const std::string_view name = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A leading backslash or two backslashes in a row give an empty name here, and so
        // ERROR_BAD_PATHNAME.
        if (name.empty()) {
            return ERROR_BAD_PATHNAME;
        }
        if (name.size() > kMaxKeyName) {
            return ERROR_INVALID_PARAMETER;
        }
        names.push_back(name);
        if (end == std::string_view::npos) {
            return ERROR_SUCCESS;
        }
        start = end + 1;
    }
}

} // namespace sarnet
