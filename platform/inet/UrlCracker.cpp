/*
 * Splits a URL with ParsedUrl::parse and turns the scheme name into an INTERNET_SCHEME through a
 * fixed table. It checks that host-based schemes have a host and that any port is a number up to
 * 65535, then hands each part to the caller's URL_COMPONENTSA. Scheme and port numbers are stored
 * first. The six text parts then go through fill in a fixed order: scheme, host, user name,
 * password, path, extra info. fill follows each part's own mode, so one call can copy some parts,
 * point at others and skip the rest.
 */
#include "platform/inet/UrlCracker.h"

#include "platform/inet/AsciiCase.h"
#include "platform/inet/ParsedUrl.h"
#include "platform/inet/UrlEscaping.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

namespace sarnet {
namespace {

// One part of the caller's record: where it wants the text and how much room it gave.
struct Slot {
    // Address of the caller's pointer field, so fill can read the mode from it and, in pointer
    // mode, store the part's address into it.
    LPSTR* buffer;
    // Address of the caller's length field. On input it is the room given, or the pointer-mode
    // switch when the buffer is null. On output it is the length written or the size needed.
    DWORD* length;
};

// Pointer mode (null buffer, nonzero length) points into the URL; buffer mode copies, decoding
// escapes when asked. Fails when the text and its terminator do not fit.
bool fill(Slot slot, std::string_view part, bool decode) {
    // A null buffer selects pointer mode or skipping. decode is not applied here, so a
    // pointer-mode part is the raw, still-escaped text.
    if (*slot.buffer == nullptr) {
        if (*slot.length != 0) {
            *slot.buffer = const_cast<LPSTR>(part.data());
            *slot.length = static_cast<DWORD>(part.size());
        }
        // A null buffer with length 0 skips the part and still counts as success.
        return true;
    }
    const std::string text = decode ? UrlEscaping::decode(part) : std::string(part);
    // The room must hold the decoded text plus its terminator. An 11-character host in a buffer of
    // 11 fails and sets the length to 12, the size a retry needs.
    if (text.size() + 1 > *slot.length) {
        *slot.length = static_cast<DWORD>(text.size() + 1);
        return false;
    }
    // On success the length written back excludes the terminator, while on failure it included it.
    std::memcpy(*slot.buffer, text.c_str(), text.size() + 1);
    *slot.length = static_cast<DWORD>(text.size());
    return true;
}

// Accepts only 1 to 5 ASCII digits. On failure port keeps whatever it held.
bool parsePort(std::string_view text, INTERNET_PORT& port) {
    // Five digits at most keeps stol far from overflow. "123456" fails here, while "65536" passes
    // the length check and is refused by the value check below.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return false;
    }
    const long value = std::stol(std::string(text));
    if (value > 65535) {
        return false;
    }
    port = static_cast<INTERNET_PORT>(value);
    return true;
}

} // namespace

// Walks the 11 names in order with AsciiCase::equals and returns the value of the first match.
INTERNET_SCHEME UrlCracker::schemeOf(std::string_view scheme) {
    static constexpr std::array<std::pair<std::string_view, INTERNET_SCHEME>, 11> kSchemes{{
        {"ftp", INTERNET_SCHEME_FTP},
        {"gopher", INTERNET_SCHEME_GOPHER},
        {"http", INTERNET_SCHEME_HTTP},
        {"https", INTERNET_SCHEME_HTTPS},
        {"file", INTERNET_SCHEME_FILE},
        {"news", INTERNET_SCHEME_NEWS},
        {"mailto", INTERNET_SCHEME_MAILTO},
        {"socks", INTERNET_SCHEME_SOCKS},
        {"javascript", INTERNET_SCHEME_JAVASCRIPT},
        {"vbscript", INTERNET_SCHEME_VBSCRIPT},
        {"res", INTERNET_SCHEME_RES},
    }};
    for (const auto& [name, value] : kSchemes) {
        if (AsciiCase::equals(name, scheme)) {
            return value;
        }
    }
    return INTERNET_SCHEME_UNKNOWN;
}

// Only five schemes have a port: FTP 21, gopher 70, HTTP 80, HTTPS 443 and SOCKS 1080. File,
// mailto and all others get 0.
INTERNET_PORT UrlCracker::defaultPort(INTERNET_SCHEME scheme) {
    switch (scheme) {
    case INTERNET_SCHEME_FTP:
        return INTERNET_DEFAULT_FTP_PORT;
    case INTERNET_SCHEME_GOPHER:
        return 70;
    case INTERNET_SCHEME_HTTP:
        return INTERNET_DEFAULT_HTTP_PORT;
    case INTERNET_SCHEME_HTTPS:
        return INTERNET_DEFAULT_HTTPS_PORT;
    case INTERNET_SCHEME_SOCKS:
        return 1080;
    default:
        return 0;
    }
}

DWORD UrlCracker::crack(std::string_view url, DWORD flags, URL_COMPONENTSA& c) {
    // A URL that ParsedUrl cannot split is reported as an unrecognized scheme, the same error as a
    // well-formed URL with an unlisted scheme.
    const auto parts = ParsedUrl::parse(url);
    if (!parts) {
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    }
    const INTERNET_SCHEME scheme = schemeOf(parts->scheme);
    if (scheme == INTERNET_SCHEME_UNKNOWN) {
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    }
    // Only these four schemes must carry an authority with a non-empty host. File, mailto and the
    // rest pass without one.
    const bool needsHost = scheme == INTERNET_SCHEME_HTTP || scheme == INTERNET_SCHEME_HTTPS ||
                           scheme == INTERNET_SCHEME_FTP || scheme == INTERNET_SCHEME_GOPHER;
    if (needsHost && (!parts->hasAuthority || parts->host.empty())) {
        return ERROR_INTERNET_INVALID_URL;
    }
    INTERNET_PORT port = defaultPort(scheme);
    if (parts->hasPort && !parts->port.empty() && !parsePort(parts->port, port)) {
        return ERROR_INTERNET_INVALID_URL;
    }

    // Either flag turns decoding on. It only reaches user name, password, path and extra info
    // copied into buffers; scheme and host are always copied as they are.
    const bool decode = (flags & (ICU_ESCAPE | ICU_DECODE)) != 0;
    // Scheme and port are stored before any text part, so they are reported even when the call
    // ends with ERROR_INSUFFICIENT_BUFFER.
    c.nScheme = scheme;
    c.nPort = port;
    // The && chain stops at the first part that does not fit. Later parts are neither written nor
    // given a needed length, so one call reports one needed size.
    const bool fits = fill({&c.lpszScheme, &c.dwSchemeLength}, parts->scheme, false) &&
                      fill({&c.lpszHostName, &c.dwHostNameLength}, parts->host, false) &&
                      fill({&c.lpszUserName, &c.dwUserNameLength}, parts->userName, decode) &&
                      fill({&c.lpszPassword, &c.dwPasswordLength}, parts->password, decode) &&
                      fill({&c.lpszUrlPath, &c.dwUrlPathLength}, parts->path, decode) &&
                      fill({&c.lpszExtraInfo, &c.dwExtraInfoLength}, parts->extraInfo, decode);
    return fits ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER;
}

} // namespace sarnet
