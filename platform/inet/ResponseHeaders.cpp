/*
 * Holds a raw header block and answers the parts of its status line and its named fields by
 * rescanning the text on each call. Lines split at '\n' and lose trailing CR and LF characters,
 * and the first line is always taken as the status line. Nothing is cached, so each call costs a
 * scan.
 */
#include "platform/inet/ResponseHeaders.h"

#include "platform/inet/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace sarnet {
namespace {

std::string_view trimEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    return line;
}

} // namespace

ResponseHeaders::ResponseHeaders(std::string raw) : m_raw(std::move(raw)) {}

std::string_view ResponseHeaders::statusLine() const {
    const std::string_view all = m_raw;
    // Text with no newline is a status line on its own.
    return trimEnd(all.substr(0, all.find('\n')));
}

// Each non-empty line is followed by a NUL, blank lines are dropped, and one more NUL ends the
// list. "HTTP/1.1 200 OK\r\nA: b\r\n\r\n" becomes "HTTP/1.1 200 OK\0A: b\0\0".
std::string ResponseHeaders::rawWithNuls() const {
    std::string out;
    std::string_view rest = m_raw;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = trimEnd(rest.substr(0, end));
        if (!line.empty()) {
            out.append(line);
            out += '\0';
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    out += '\0';
    return out;
}

unsigned ResponseHeaders::statusCode() const {
    const std::string_view line = statusLine();
    const auto space = line.find(' ');
    if (space == std::string_view::npos) {
        return 0;
    }
    // strtoul stops at the first non-digit: "HTTP/1.1 404 Not Found" gives 404. A line with no
    // space, or non-numeric text after it, gives 0.
    return static_cast<unsigned>(
        std::strtoul(std::string(line.substr(space + 1)).c_str(), nullptr, 10));
}

std::string ResponseHeaders::statusText() const {
    const std::string_view line = statusLine();
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // The text follows the second space, so "HTTP/1.1 200" gives an empty string.
    return second == std::string_view::npos ? std::string() : std::string(line.substr(second + 1));
}

std::string ResponseHeaders::version() const {
    const std::string_view line = statusLine();
    return std::string(line.substr(0, line.find(' ')));
}

std::optional<std::string> ResponseHeaders::field(std::string_view name, unsigned index) const {
    std::string_view rest = m_raw;
    bool first = true;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = trimEnd(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // exchange is true only on the first pass, which skips the status line.
        if (std::exchange(first, false)) {
            continue; // status line
        }
        const auto colon = line.find(':');
        // The whole text before the first ':' must match the name, compared without regard to
        // ASCII case.
        if (colon == std::string_view::npos || !AsciiCase::equals(line.substr(0, colon), name)) {
            continue;
        }
        // `index` picks the occurrence counting from 0: with two Set-Cookie lines, index 1 returns
        // the second. Leading spaces and tabs are trimmed from the value, but trailing ones are
        // kept.
        if (index-- > 0) {
            continue;
        }
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
            value.remove_prefix(1);
        }
        return std::string(value);
    }
    return std::nullopt;
}

} // namespace sarnet
