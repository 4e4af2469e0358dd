// The status line and header fields of an HTTP response, as received.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sarnet {

class ResponseHeaders {
public:
    ResponseHeaders() = default;
    explicit ResponseHeaders(std::string raw);

    // Status line and fields, each ending in CRLF, then the empty line.
    const std::string& raw() const { return m_raw; }
    // The same with NUL separators and a double NUL at the end (HTTP_QUERY_RAW_HEADERS).
    std::string rawWithNuls() const;

    unsigned statusCode() const;
    std::string statusText() const;
    std::string version() const;
    // The `index`-th field of that name (case-insensitive), without leading blanks.
    std::optional<std::string> field(std::string_view name, unsigned index = 0) const;

private:
    std::string_view statusLine() const;

    std::string m_raw;
};

} // namespace sarnet
