/*
 * Splits a URL into scheme, authority, user info, host, port, path, query and fragment. Each part
 * is a view into the input, so the input must outlive the result. For http, https, ftp and file,
 * backslashes also count as separators after the scheme.
 */
#include "platform/inet/ParsedUrl.h"

#include "platform/inet/AsciiCase.h"

#include <algorithm>
#include <cctype>

namespace sarnet {
namespace {

// The first character must also be a letter, which parse checks on its own.
bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

} // namespace

bool ParsedUrl::hierarchical(std::string_view scheme) {
    return AsciiCase::equals(scheme, "http") || AsciiCase::equals(scheme, "https") ||
           AsciiCase::equals(scheme, "ftp") || AsciiCase::equals(scheme, "file");
}

std::optional<ParsedUrl> ParsedUrl::parse(std::string_view url) {
    const auto colon = url.find(':');
    // A single letter before the colon is a drive ("C:\..."), not a scheme.
    if (colon == std::string_view::npos || colon < 2 ||
        std::isalpha(static_cast<unsigned char>(url[0])) == 0 ||
        !std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), isSchemeChar)) {
        return std::nullopt;
    }
    ParsedUrl parts;
    parts.scheme = url.substr(0, colon);
    std::string_view rest = url.substr(colon + 1);

    // For example, "file:\\\\server\\share" takes "server" as its authority, because "file" is
    // hierarchical.
    const bool slashes = hierarchical(parts.scheme)
                             ? rest.starts_with("//") || rest.starts_with("\\\\")
                             : rest.starts_with("//");
    if (slashes) {
        parts.hasAuthority = true;
        rest.remove_prefix(2);
        const auto end =
            hierarchical(parts.scheme) ? rest.find_first_of("/\\?#") : rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        parts.authority = authority;
        // With no separator, the authority runs to the end and nothing is left for the path.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        // The last '@' ends the user info, so "a@b:c@host" gives user "a@b", password "c" and host
        // "host".
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            // The first ':' splits the user info, so a password may itself contain ':'.
            if (const auto sep = userInfo.find(':'); sep != std::string_view::npos) {
                parts.hasPassword = true;
                parts.password = userInfo.substr(sep + 1);
                userInfo = userInfo.substr(0, sep);
            }
            parts.userName = userInfo;
        }
        // "[v6]:port" keeps its brackets out of the host name.
        std::string_view hostPort = authority;
        if (hostPort.starts_with('[')) {
            const auto close = hostPort.find(']');
            // Without a closing ']', the whole text, '[' included, becomes the host and no port is
            // taken.
            if (close != std::string_view::npos) {
                parts.host = hostPort.substr(1, close - 1);
                hostPort.remove_prefix(close + 1);
                if (hostPort.starts_with(':')) {
                    parts.hasPort = true;
                    parts.port = hostPort.substr(1);
                }
            } else {
                parts.host = hostPort;
            }
        } else if (const auto sep = hostPort.rfind(':'); sep != std::string_view::npos) {
            parts.host = hostPort.substr(0, sep);
            parts.hasPort = true;
            parts.port = hostPort.substr(sep + 1);
        } else {
            parts.host = hostPort;
        }
    }

    // Without an authority the rest is all path: "mailto:x@y" has path "x@y".
    const auto extra = rest.find_first_of("?#");
    parts.path = rest.substr(0, extra);
    if (extra != std::string_view::npos) {
        parts.extraInfo = rest.substr(extra);
        std::string_view tail = parts.extraInfo;
        if (tail.starts_with('?')) {
            const auto hash = tail.find('#');
            parts.hasQuery = true;
            // The query stops at '#': "?a=1#top" gives query "a=1" and fragment "top". With no
            // '#', substr(1, npos) takes the rest.
            parts.query = tail.substr(1, hash == std::string_view::npos ? hash : hash - 1);
            tail = hash == std::string_view::npos ? std::string_view() : tail.substr(hash);
        }
        if (tail.starts_with('#')) {
            parts.hasFragment = true;
            parts.fragment = tail.substr(1);
        }
    }
    return parts;
}

} // namespace sarnet
