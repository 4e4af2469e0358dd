/*
 * Turns registry contents into line-based text. below walks a key depth first, writing its values
 * before its subkeys and recursing into each subkey it can open; valueText formats each value. of
 * adds one named key's own line before its contents, all joins the three roots, and sortedLines
 * splits and sorts a dump when enumeration order should not matter.
 */
#include "platform/com/tests/RegistryDump.h"

#include <algorithm>
#include <cstdio>

namespace sarnet::test {

namespace {

// REG_SZ drops one trailing NUL, so a stored "abc\0" of size 4 gives s 'abc'. Every other type
// becomes its raw bytes as two-digit hex in stored order, so the DWORD 1 gives d 01000000.
std::string valueText(DWORD type, const BYTE* data, DWORD size) {
    if (type == REG_SZ) {
        std::string text(reinterpret_cast<const char*>(data), size);
        if (!text.empty() && text.back() == '\0') {
            text.pop_back();
        }
        return "s '" + text + "'";
    }
    std::string text = type == REG_DWORD ? "d " : type == REG_BINARY ? "b " : "? ";
    for (DWORD i = 0; i < size; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", data[i]);
        text += hex;
    }
    return text;
}

} // namespace

std::string RegistryDump::below(HKEY key, const std::string& path) {
    std::string out;
    // The index rises until RegEnumValueA fails, normally with ERROR_NO_MORE_ITEMS past the last
    // value. nameLength and dataSize are reset on each pass because the call overwrites them.
    for (DWORD index = 0;; ++index) {
        char name[16384];
        DWORD nameLength = sizeof name;
        DWORD type = 0;
        BYTE data[4096];
        DWORD dataSize = sizeof data;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS) {
            break;
        }
        out += path + " @" + std::string(name, nameLength) + " = " +
               valueText(type, data, dataSize) + "\n";
    }
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        const std::string child(name, nameLength);
        out += path + "\\" + child + "\n";
        HKEY sub = nullptr;
        // A subkey that cannot be opened still gets its own line, but none of its contents.
        if (RegOpenKeyExA(key, child.c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            out += below(sub, path + "\\" + child);
            RegCloseKey(sub);
        }
    }
    return out;
}

std::string RegistryDump::of(HKEY root, const std::string& rootName, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return "";
    }
    const std::string path = rootName + "\\" + name;
    std::string out = path + "\n" + below(key, path);
    RegCloseKey(key);
    return out;
}

std::string RegistryDump::all() {
    return below(HKEY_CLASSES_ROOT, "HKCR") + below(HKEY_CURRENT_USER, "HKCU") +
           below(HKEY_LOCAL_MACHINE, "HKLM");
}

// A trailing newline adds no empty line: "a\nb\n" gives {a, b}, and empty text gives no lines.
std::vector<std::string> RegistryDump::sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace sarnet::test
