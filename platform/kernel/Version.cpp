/*
 * Reports a Windows version read from HKLM in the registry, falling back field by field to 5.1
 * build 2600, workstation, with no service pack. readVersion() builds that value anew on each call
 * from four registry strings, parsed by readString() and readNumber(). GetVersionExA copies it
 * into either struct size, and GetVersion packs it into one DWORD.
 */
#include "platform/kernel/Version.h"

#include "platform/fs/FileName.h"
#include "platform/kernel/LastError.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

// dwOSVersionInfoSize is compared against these sizes: five DWORDs (20 bytes) plus 128 characters
// make 148, and 2+2+2+1+1 more bytes make 156.
static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

namespace {

constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kProductOptionsKey = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";

// A string value of HKLM, or nothing when the key or value is missing or not a string.
std::optional<std::string> readString(const char* keyName, const char* valueName) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // One byte of the zeroed buffer is never offered to the registry, so the text always ends in a
    // zero byte.
    char buffer[256] = {};
    DWORD type = 0;
    DWORD size = sizeof(buffer) - 1;
    const LONG rc =
        RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    // A value too long for the buffer fails the query and counts as missing, as does any
    // non-string type.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // strnlen stops at the stored terminator, so it is not part of the result.
    return std::string(buffer, strnlen(buffer, size));
}

// Leading decimal digits of `text` from `pos`; `pos` moves past them.
std::optional<DWORD> readNumber(const std::string& text, std::size_t& pos) {
    const std::size_t start = pos;
    DWORD value = 0;
    // At most 9 digits are read, so the value (up to 999,999,999) fits a DWORD; a tenth digit
    // stays at pos.
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) &&
           pos - start < 9) {
        value = value * 10 + static_cast<DWORD>(text[pos] - '0');
        ++pos;
    }
    // With no digit at pos, pos is unchanged and the result is empty.
    return pos > start ? std::optional<DWORD>(value) : std::nullopt;
}

struct WindowsVersion {
    DWORD major = 5;
    DWORD minor = 1;
    DWORD build = 2600;
    std::string servicePack;
    WORD servicePackMajor = 0;
    BYTE productType = VER_NT_WORKSTATION;
};

WindowsVersion readVersion() {
    WindowsVersion version;
    if (auto text = readString(kCurrentVersionKey, "CurrentVersion")) {
        std::size_t pos = 0;
        const auto major = readNumber(*text, pos);
        std::optional<DWORD> minor;
        // Both parts are needed: "6.1" gives 6 and 1, while "6" or "6.x" keeps the default 5.1.
        if (major && pos < text->size() && (*text)[pos] == '.') {
            ++pos;
            minor = readNumber(*text, pos);
        }
        if (major && minor) {
            version.major = *major;
            version.minor = *minor;
        }
    }
    if (auto text = readString(kCurrentVersionKey, "CurrentBuildNumber")) {
        std::size_t pos = 0;
        // Only leading digits count: "7601abc" gives 7601, while text that starts with no digit
        // keeps 2600.
        if (auto build = readNumber(*text, pos)) {
            version.build = *build;
        }
    }
    if (auto text = readString(kCurrentVersionKey, "CSDVersion")) {
        // Cut to 127 characters so that, with the zero byte, it fits szCSDVersion[128].
        version.servicePack = text->substr(0, 127);
        // "Service Pack 3" is service pack 3.
        const auto digit = version.servicePack.find_first_of("0123456789");
        // Without a digit, pos is at the end, readNumber() finds nothing and the major number is
        // 0.
        std::size_t pos = digit == std::string::npos ? version.servicePack.size() : digit;
        version.servicePackMajor =
            static_cast<WORD>(readNumber(version.servicePack, pos).value_or(0));
    }
    if (auto type = readString(kProductOptionsKey, "ProductType")) {
        // Compared ignoring case; any other value, such as "WinNT", keeps the workstation type.
        if (sarnet::FileName::equalIgnoreCase(*type, "ServerNT")) {
            version.productType = VER_NT_SERVER;
        } else if (sarnet::FileName::equalIgnoreCase(*type, "LanmanNT")) {
            version.productType = VER_NT_DOMAIN_CONTROLLER;
        }
    }
    return version;
}

} // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const WindowsVersion version = readVersion();
    info->dwMajorVersion = version.major;
    info->dwMinorVersion = version.minor;
    info->dwBuildNumber = version.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // Zeroing the whole array first leaves the copied text, at most 127 characters, terminated.
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    std::memcpy(info->szCSDVersion, version.servicePack.data(), version.servicePack.size());
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* extended = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
        extended->wServicePackMajor = version.servicePackMajor;
        // The minor service pack number and the suite mask are always reported as 0.
        extended->wServicePackMinor = 0;
        extended->wSuiteMask = 0;
        extended->wProductType = version.productType;
        extended->wReserved = 0;
    }
    return TRUE;
}

DWORD GetVersion() {
    const WindowsVersion version = readVersion();
    // For 5.1 build 2600 (0x0A28): 0x05 | 0x0100 | 0x0A280000 gives 0x0A280105.
    return (version.major & 0xff) | ((version.minor & 0xff) << 8) |
           ((version.build & 0xffff) << 16);
}
