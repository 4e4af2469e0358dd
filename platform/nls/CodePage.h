// The code pages the platform knows: Windows-1252 (the default ANSI code page), ISO 8859-1
// and UTF-8.
#pragma once

#include "platform/base/Types.h"

#include <optional>

namespace sarnet {

class CodePage {
public:
    static constexpr UINT Windows1252 = 1252;
    static constexpr UINT Latin1 = 28591;
    static constexpr UINT Utf8 = 65001;

    // The system ANSI code page of the current prefix: the "ACP" value of
    // HKLM\SYSTEM\CurrentControlSet\Control\Nls\CodePage when it names a supported page,
    // otherwise Windows-1252. Read once per prefix.
    static UINT ansi();

    // A concrete supported page for a code page argument (CP_ACP and CP_THREAD_ACP resolve to
    // the ANSI page), or nothing when the page is not supported.
    static std::optional<UINT> resolve(UINT codePage);

    static bool isSupported(UINT page) {
        return page == Windows1252 || page == Latin1 || page == Utf8;
    }

    // Single-byte pages: the UTF-16 unit of a byte, and the byte of a UTF-16 unit (nothing
    // when the page has no such character).
    static char16_t decodeByte(UINT page, unsigned char byte);
    static std::optional<unsigned char> encodeUnit(UINT page, char16_t unit);

private:
    static UINT ansiFromRegistry();
};

} // namespace sarnet
