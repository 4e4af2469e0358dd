/*
 * Finds the ANSI code page for each prefix and maps single bytes to and from UTF-16 for the
 * single-byte pages. ansi caches one page per prefix root behind a mutex. resolve turns a code
 * page argument into a supported page. decodeByte and encodeUnit do the byte-level mapping the
 * conversion functions build on.
 */
#include "platform/nls/CodePage.h"

#include "platform/fs/Prefix.h"
#include "platform/registry/Registry.h"

#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>

namespace sarnet {
namespace {

// Windows-1252 differs from ISO 8859-1 only in 0x80..0x9F. The five bytes it leaves
// undefined map to the C1 controls of the same value, both ways.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

UINT CodePage::ansi() {
    // The value is read once per prefix, as a workstation reads it when it starts; while it is
    // being read (the registry itself may convert strings) the default page answers.
    thread_local bool reading = false;
    if (reading) {
        return Windows1252;
    }
    static std::mutex mutex;
    // Keyed by prefix root, so switching prefixes costs one registry read for each new root.
    static std::map<std::filesystem::path, UINT> pages;
    const auto root = Prefix::root();
    {
        std::lock_guard lock(mutex);
        if (const auto it = pages.find(root); it != pages.end()) {
            return it->second;
        }
    }
    // The mutex is released during the read, since the read goes through the registry and may call
    // back into conversions. Two threads may both read the same root, and emplace keeps whichever
    // value was stored first.
    reading = true;
    const UINT page = ansiFromRegistry();
    reading = false;
    std::lock_guard lock(mutex);
    pages.emplace(root, page);
    return page;
}

UINT CodePage::ansiFromRegistry() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", 0,
                      KEY_READ, &key) != ERROR_SUCCESS) {
        return Windows1252;
    }
    char data[32] = {};
    DWORD type = 0;
    // One byte is held back from the zeroed buffer, so a string value always ends in NUL and
    // strlen stays inside the buffer.
    DWORD size = sizeof(data) - 1;
    const LONG status =
        RegQueryValueExA(key, "ACP", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return Windows1252;
    }
    UINT page = 0;
    // A DWORD value counts only when exactly four bytes came back.
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD value = 0;
        std::memcpy(&value, data, sizeof(value));
        page = value;
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        const char* end = data + std::strlen(data);
        // The whole string must be decimal digits. "28591" gives Latin1, while "1252x" stops
        // early, leaves 0 and so falls back to Windows-1252.
        if (std::from_chars(data, end, page).ptr != end) {
            page = 0;
        }
    }
    return isSupported(page) ? page : Windows1252;
}

std::optional<UINT> CodePage::resolve(UINT codePage) {
    // These are the values of CP_ACP and CP_THREAD_ACP, and both mean the prefix's ANSI page.
    constexpr UINT acp = 0;
    constexpr UINT threadAcp = 3;
    if (codePage == acp || codePage == threadAcp) {
        return ansi();
    }
    if (isSupported(codePage)) {
        return codePage;
    }
    return std::nullopt;
}

char16_t CodePage::decodeByte(UINT page, unsigned char byte) {
    if (page == Windows1252 && byte >= 0x80 && byte <= 0x9F) {
        return kWindows1252High[byte - 0x80];
    }
    // For ISO 8859-1, and for Windows-1252 outside 0x80..0x9F, the byte value is the code point.
    return byte;
}

std::optional<unsigned char> CodePage::encodeUnit(UINT page, char16_t unit) {
    // U+0080..U+009F are only reachable through the table. U+0081 maps back to 0x81, while U+0080
    // has no byte. U+20AC sits at index 0 and gives 0x80.
    if (page == Windows1252 && unit >= 0x80) {
        if (unit >= 0xA0 && unit <= 0xFF) {
            return static_cast<unsigned char>(unit);
        }
        for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
            if (kWindows1252High[i] == unit) {
                return static_cast<unsigned char>(0x80 + i);
            }
        }
        return std::nullopt;
    }
    if (unit <= 0xFF) {
        return static_cast<unsigned char>(unit);
    }
    return std::nullopt;
}

} // namespace sarnet
