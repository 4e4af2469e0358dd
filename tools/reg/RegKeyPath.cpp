/*
 * Splits a command-line key name at its first backslash into a root and the path below it. The
 * root is matched case-insensitively against each root's short and full spelling, and is stored as
 * its handle and full spelling. fullName and child rebuild names from those stored parts, so every
 * name they give spells the root out in full.
 */
#include "tools/reg/RegKeyPath.h"

#include <strings.h>

namespace sarnet::reg {
namespace {

struct Root {
    const char* shortName;
    const char* fullName;
    HKEY key;
};

// Compares whole names without regard to case; the length check keeps "HK" from matching "HKLM".
bool sameName(std::string_view a, const char* b) {
    return a.size() == std::char_traits<char>::length(b) &&
           ::strncasecmp(a.data(), b, a.size()) == 0;
}

} // namespace

bool RegKeyPath::parse(std::string_view text, RegKeyPath& path) {
    const Root roots[] = {
        {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKU", "HKEY_USERS", HKEY_USERS},
    };
    // With no backslash, find gives npos, so the whole text is the root name and the subkey is
    // empty: "hklm" parses to HKEY_LOCAL_MACHINE with no subkey.
    const std::size_t separator = text.find('\\');
    const std::string_view rootName = text.substr(0, separator);
    std::string_view rest =
        separator == std::string_view::npos ? std::string_view() : text.substr(separator + 1);
    // Trailing backslashes are dropped, so "HKCU\Software\" names the same key as "HKCU\Software".
    while (!rest.empty() && rest.back() == '\\') {
        rest.remove_suffix(1);
    }
    // A leading backslash left in the rest, as from "HKCU\\X", or a doubled one inside it would
    // stand for an empty key name.
    if (!rest.empty() && (rest.front() == '\\' || rest.find("\\\\") != std::string_view::npos)) {
        return false;
    }
    for (const auto& root : roots) {
        if (sameName(rootName, root.shortName) || sameName(rootName, root.fullName)) {
            path.m_root = root.key;
            path.m_rootName = root.fullName;
            path.m_subKey = rest;
            return true;
        }
    }
    return false;
}

std::string RegKeyPath::fullName() const {
    return m_subKey.empty() ? m_rootName : m_rootName + "\\" + m_subKey;
}

RegKeyPath RegKeyPath::child(std::string_view name) const {
    RegKeyPath path = *this;
    path.m_subKey = m_subKey.empty() ? std::string(name) : m_subKey + "\\" + std::string(name);
    return path;
}

} // namespace sarnet::reg
