// InternetCrackUrlA: fills a URL_COMPONENTSA from a URL.
#pragma once

#include "platform/inet/WinInet.h"

#include <string_view>

namespace sarnet {

class UrlCracker {
public:
    // ERROR_SUCCESS or the error to report.
    static DWORD crack(std::string_view url, DWORD flags, URL_COMPONENTSA& components);

    // INTERNET_SCHEME_* of a scheme name; INTERNET_SCHEME_UNKNOWN for others.
    static INTERNET_SCHEME schemeOf(std::string_view scheme);
    // The scheme's default port, or 0.
    static INTERNET_PORT defaultPort(INTERNET_SCHEME scheme);
};

} // namespace sarnet
