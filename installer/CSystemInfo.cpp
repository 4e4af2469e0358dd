/*
 * Classifies the running Windows version into one platform flag and name, either reading the
 * version through GetVersionExA or taking one already read. On NT it also reads ProductType from
 * the registry to set the workstation or server flag and name. Both constructors go through
 * classify, and only classify calls readProductType.
 */
#include "installer/CSystemInfo.h"

#include "platform/registry/Registry.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Compares lengths and then each character after toupper, so "winnt" matches "WINNT" but "WINNT4"
// does not.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

} // namespace

CSystemInfo::CSystemInfo() {
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    // The extended structure is tried first, and its size field tells GetVersionExA which layout
    // to fill. When that call fails, the plain structure is read instead. If both fail, every flag
    // stays false and both names stay empty.
    if (GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extended))) {
        classify(*reinterpret_cast<LPOSVERSIONINFOA>(&extended));
        return;
    }
    OSVERSIONINFOA plain{};
    plain.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (GetVersionExA(&plain)) {
        classify(plain);
    }
}

CSystemInfo::CSystemInfo(const OSVERSIONINFOA& version) {
    classify(version);
}

void CSystemInfo::classify(const OSVERSIONINFOA& version) {
    switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        isWin32s = true;
        platformName = "WIN32S";
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        // Version 4.0 is WIN95; 4.10, 4.90 or any major version above 4 count as WIN98.
        if (version.dwMajorVersion > 4 ||
            (version.dwMajorVersion == 4 && version.dwMinorVersion != 0)) {
            isWin98 = true;
            platformName = "WIN98";
        } else {
            isWin95 = true;
            platformName = "WIN95";
        }
        break;
    case VER_PLATFORM_WIN32_NT:
        // NT with a major version above 5 sets no platform flag or name, yet the product type is
        // still read.
        if (version.dwMajorVersion <= 4) {
            isNT4 = true;
            platformName = "NT4";
        } else if (version.dwMajorVersion == 5) {
            isNT5 = true;
            platformName = "NT5";
        }
        readProductType();
        break;
    default:
        break;
    }
}

void CSystemInfo::readProductType() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return;
    }
    char value[80] = {};
    // One byte less than the zeroed buffer, so the text stays terminated even when the stored
    // value fills the whole size.
    DWORD size = sizeof(value) - 1;
    const LONG result = RegQueryValueExA(key, "ProductType", nullptr, nullptr,
                                         reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        return;
    }
    const std::string_view text(value);
    // Any other ProductType value leaves both product flags false and productType empty.
    if (equalIgnoringCase(text, "WINNT")) {
        isWorkstation = true;
        productType = "WORKSTATION";
    } else if (equalIgnoringCase(text, "SERVERNT")) {
        isServer = true;
        productType = "SERVER";
    }
}
