/*
 * Puts a WinINet HTTP request handle on top of a CurlTransfer. send builds the transfer's Setup
 * from the request options, the session and the flags, starts it, and parses the final headers
 * into m_headers, which queryInfo then answers from. read and setFilePointer treat the body as a
 * stream that only moves forward: a forward seek only moves m_skipTo, and the next read consumes
 * bytes up to it. send, queryInfo, read and setFilePointer lock the mutex. The timeouts are copied
 * from the session at construction, and options can change them for the next send.
 */
#include "platform/inet/HttpRequest.h"

#include "platform/inet/LastResponseInfo.h"
#include "platform/inet/UrlEscaping.h"
#include "platform/kernel/LastError.h"

#include <algorithm>
#include <cstring>

namespace sarnet {
namespace {

// Header names of the query levels answered from the response.
const char* fieldOfLevel(DWORD level) {
    // A null result means the level is not backed by a single header; queryInfo uses it to
    // validate and infoText uses it to look up.
    switch (level) {
    case HTTP_QUERY_CONTENT_TYPE:
        return "Content-Type";
    case HTTP_QUERY_CONTENT_LENGTH:
        return "Content-Length";
    case HTTP_QUERY_DATE:
        return "Date";
    case HTTP_QUERY_CONNECTION:
        return "Connection";
    case HTTP_QUERY_LOCATION:
        return "Location";
    case HTTP_QUERY_SERVER:
        return "Server";
    default:
        return nullptr;
    }
}

std::string extensionOfUrl(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    const auto slash = url.rfind('/');
    const auto dot = url.rfind('.');
    return dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)
               ? std::string()
               : std::string(url.substr(dot + 1));
}

} // namespace

HttpRequest::HttpRequest(std::shared_ptr<InternetConnection> connection, Options options)
    : m_connection(std::move(connection)), m_options(std::move(options)),
      m_connectTimeout(m_connection->session().connectTimeout()),
      m_receiveTimeout(m_connection->session().receiveTimeout()) {
    m_connection->noteRequestFlags(m_options.flags);
}

bool HttpRequest::secure() const {
    return (m_options.flags & INTERNET_FLAG_SECURE) != 0;
}

std::string HttpRequest::url() const {
    std::string host = m_connection->server();
    // IPv6 literals need brackets before a port is appended: "::1" becomes "[::1]".
    if (host.find(':') != std::string::npos && !host.starts_with('[')) {
        host = "[" + host + "]";
    }
    INTERNET_PORT port = m_connection->port();
    // The port is always written out, taking 80 or 443 by scheme when the connection gave none.
    if (port == INTERNET_INVALID_PORT_NUMBER) {
        port = secure() ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    }
    std::string object = UrlEscaping::encode(m_options.objectName, UrlEscaping::Encode::Unsafe);
    // A '#' in an object name is part of the path, not a fragment to drop.
    for (size_t at = object.find('#'); at != std::string::npos; at = object.find('#', at)) {
        object.replace(at, 1, "%23");
    }
    if (!object.starts_with('/')) {
        object.insert(0, "/");
    }
    return (secure() ? "https://" : "http://") + host + ":" + std::to_string(port) + object;
}

std::vector<std::string> HttpRequest::headerLines(std::string_view extra) const {
    std::vector<std::string> lines;
    if (!m_options.acceptTypes.empty()) {
        std::string accept = "Accept: ";
        for (size_t i = 0; i < m_options.acceptTypes.size(); ++i) {
            accept += (i > 0 ? ", " : "") + m_options.acceptTypes[i];
        }
        lines.push_back(accept);
    }
    if (!m_options.referrer.empty()) {
        lines.push_back("Referer: " + m_options.referrer);
    }
    // Only added for HTTP/1.0, since HTTP/1.1 keeps connections open by default.
    if ((m_options.flags & INTERNET_FLAG_KEEP_CONNECTION) != 0 && m_options.version == "HTTP/1.0") {
        lines.push_back("Connection: Keep-Alive");
    }
    if ((m_options.flags & INTERNET_FLAG_PRAGMA_NOCACHE) != 0) {
        lines.push_back("Pragma: no-cache");
    }
    // Splits the caller's extra headers on '\n', trims trailing CR and NUL, and drops empty lines:
    // "A: 1\r\nB: 2\r\n" gives "A: 1" and "B: 2".
    while (!extra.empty()) {
        const auto end = extra.find('\n');
        std::string_view line = extra.substr(0, end);
        extra = end == std::string_view::npos ? std::string_view() : extra.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            lines.emplace_back(line);
        }
    }
    return lines;
}

// Records the error for LastResponseInfo as well as the thread's last error, and returns false so
// callers can return it directly.
bool HttpRequest::fail(DWORD error, std::string text) {
    LastResponseInfo::set(error, std::move(text));
    SetLastError(error);
    return false;
}

bool HttpRequest::send(std::string_view headers, std::string_view body) {
    std::lock_guard lock(m_mutex);
    InternetSession& session = m_connection->session();
    // Security flags set through setOption are merged in here, so the certificate checks below
    // honour them as well as the open flags.
    const DWORD flags = m_options.flags | m_securityFlags;
    CurlTransfer::Setup setup;
    setup.url = url();
    setup.verb = m_options.verb;
    setup.http10 = m_options.version == "HTTP/1.0";
    setup.headers = headerLines(headers);
    setup.body = std::string(body);
    setup.userAgent = session.agent();
    setup.accessType = session.accessType();
    setup.proxy = session.proxy();
    setup.connectTimeoutMs = m_connectTimeout;
    setup.receiveTimeoutMs = m_receiveTimeout;
    setup.keepConnection = (flags & INTERNET_FLAG_KEEP_CONNECTION) != 0;
    setup.followRedirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    setup.ignoreCertDate = (flags & INTERNET_FLAG_IGNORE_CERT_DATE_INVALID) != 0;
    setup.ignoreCertName = (flags & INTERNET_FLAG_IGNORE_CERT_CN_INVALID) != 0;

    // A resend starts a new exchange.
    m_transfer.reset();
    // The transfer is destroyed before the cache writer because the transfer's watch callbacks
    // hold a raw pointer to the writer.
    m_cacheWriter.reset();
    m_headers = ResponseHeaders();
    m_position = 0;
    m_skipTo = 0;
    m_transfer = std::make_unique<CurlTransfer>(session.driver(), std::move(setup));
    if (const DWORD error = m_transfer->start(); error != ERROR_SUCCESS) {
        // The text is copied out before reset destroys the transfer that owns it.
        const std::string text = m_transfer->errorText();
        m_transfer.reset();
        return fail(error, text);
    }
    m_headers = ResponseHeaders(m_transfer->rawHeaders());

    // Only a 200 answer to a GET is cached, and only when a cache URL was given and neither reload
    // nor no-cache-write was asked for.
    const bool cacheable = !m_cacheUrl.empty() && m_options.verb == "GET" &&
                           m_headers.statusCode() == 200 &&
                           (flags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE)) == 0;
    if (cacheable) {
        m_cacheWriter = std::make_unique<UrlCacheWriter>(m_cacheUrl, extensionOfUrl(m_cacheUrl));
        UrlCacheWriter* writer = m_cacheWriter.get();
        // Set before any read, so the body that start already buffered also reaches the writer.
        m_transfer->watch([writer](std::string_view data) { writer->write(data); },
                          [writer](bool complete) { writer->finish(complete); });
    }
    return true;
}

std::optional<std::string> HttpRequest::infoText(DWORD level, const void* buffer,
                                                 LPDWORD index) const {
    // The index picks which occurrence of a repeated header is returned; it defaults to the first.
    const unsigned which = index != nullptr ? *index : 0;
    switch (level) {
    case HTTP_QUERY_STATUS_CODE:
        return std::to_string(m_headers.statusCode());
    case HTTP_QUERY_STATUS_TEXT:
        return m_headers.statusText();
    case HTTP_QUERY_VERSION:
        return m_headers.version();
    case HTTP_QUERY_RAW_HEADERS_CRLF:
        return m_headers.raw();
    case HTTP_QUERY_RAW_HEADERS: {
        std::string text = m_headers.rawWithNuls();
        text.pop_back(); // the final terminator is added when copied out
        return text;
    }
    case HTTP_QUERY_CUSTOM:
        return buffer == nullptr ? std::nullopt
                                 : m_headers.field(static_cast<const char*>(buffer), which);
    default:
        if (const char* name = fieldOfLevel(level)) {
            return m_headers.field(name, which);
        }
        return std::nullopt;
    }
}

// Checks run in order: a missing length, a request-header query, a request not yet sent, an
// unknown level, then a missing header. A buffer that is absent or too small gets the needed size
// (text plus terminator) in *length; on success *length excludes the terminator.
bool HttpRequest::queryInfo(DWORD infoLevel, void* buffer, LPDWORD length, LPDWORD index) {
    std::lock_guard lock(m_mutex);
    if (length == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if ((infoLevel & HTTP_QUERY_FLAG_REQUEST_HEADERS) != 0) {
        SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
        return false;
    }
    if (m_transfer == nullptr) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return false;
    }
    // Masks off the modifier flags such as HTTP_QUERY_FLAG_NUMBER to get the bare level.
    const DWORD level = infoLevel & HTTP_QUERY_HEADER_MASK;
    const bool known = level == HTTP_QUERY_STATUS_CODE || level == HTTP_QUERY_STATUS_TEXT ||
                       level == HTTP_QUERY_VERSION || level == HTTP_QUERY_RAW_HEADERS_CRLF ||
                       level == HTTP_QUERY_RAW_HEADERS || level == HTTP_QUERY_CUSTOM ||
                       fieldOfLevel(level) != nullptr;
    if (!known) {
        SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
        return false;
    }
    const auto text = infoText(level, buffer, index);
    if (!text) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return false;
    }
    if ((infoLevel & HTTP_QUERY_FLAG_NUMBER) != 0) {
        if (buffer == nullptr || *length < sizeof(DWORD)) {
            *length = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        // "Content-Length: 1234" gives the DWORD 1234; text that is not a number gives 0.
        const auto number = static_cast<DWORD>(std::strtoul(text->c_str(), nullptr, 10));
        std::memcpy(buffer, &number, sizeof number);
        *length = sizeof(DWORD);
    } else {
        if (buffer == nullptr || *length < text->size() + 1) {
            *length = static_cast<DWORD>(text->size() + 1);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        std::memcpy(buffer, text->data(), text->size());
        static_cast<char*>(buffer)[text->size()] = '\0';
        *length = static_cast<DWORD>(text->size());
    }
    if (index != nullptr) {
        // Stepping the index lets a caller walk repeated headers until
        // ERROR_HTTP_HEADER_NOT_FOUND.
        ++*index;
    }
    return true;
}

bool HttpRequest::read(void* buffer, DWORD size, LPDWORD done) {
    std::lock_guard lock(m_mutex);
    *done = 0;
    if (m_transfer == nullptr) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return false;
    }
    // Skip what a forward InternetSetFilePointer passed over.
    char scratch[16384];
    // Reads in 16 KiB chunks: a skip from 0 to 40000 takes 16384, 16384, then 7232 bytes.
    while (m_position < m_skipTo) {
        DWORD skipped = 0;
        const auto want =
            static_cast<DWORD>(std::min<std::uint64_t>(sizeof scratch, m_skipTo - m_position));
        if (const DWORD error = m_transfer->read(scratch, want, skipped); error != ERROR_SUCCESS) {
            return fail(error, m_transfer->errorText());
        }
        // The body ended before the seek target, so the target is pulled back to where the stream
        // really is.
        if (skipped == 0) {
            m_skipTo = m_position;
            break;
        }
        m_position += skipped;
    }
    DWORD count = 0;
    if (const DWORD error = m_transfer->read(buffer, size, count); error != ERROR_SUCCESS) {
        return fail(error, m_transfer->errorText());
    }
    m_position += count;
    *done = count;
    return true;
}

DWORD HttpRequest::setFilePointer(LONG distance, DWORD method) {
    std::lock_guard lock(m_mutex);
    if (m_transfer == nullptr) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return INVALID_SET_FILE_POINTER;
    }
    // A pending forward skip counts as the current position, so FILE_CURRENT seeks stack on top of
    // it.
    const auto current = static_cast<std::int64_t>(std::max(m_position, m_skipTo));
    std::int64_t target = 0;
    switch (method) {
    case FILE_BEGIN:
        target = distance;
        break;
    case FILE_CURRENT:
        target = current + distance;
        break;
    case FILE_END: {
        // FILE_END needs a Content-Length: with 1000 and a distance of -100 the target is 900.
        const auto length = m_headers.field("Content-Length");
        if (!length || length->empty()) {
            SetLastError(ERROR_INTERNET_INVALID_OPERATION);
            return INVALID_SET_FILE_POINTER;
        }
        target = static_cast<std::int64_t>(std::strtoull(length->c_str(), nullptr, 10)) + distance;
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // A target between m_position and m_skipTo is allowed, since those bytes have not been read
    // yet.
    if (static_cast<std::uint64_t>(target) < m_position) {
        // What was read is gone; the stream only moves forward.
        SetLastError(ERROR_INTERNET_INVALID_OPERATION);
        return INVALID_SET_FILE_POINTER;
    }
    m_skipTo = static_cast<std::uint64_t>(target);
    return static_cast<DWORD>(target);
}

bool HttpRequest::setOption(DWORD option, const void* buffer, DWORD length) {
    DWORD value = 0;
    switch (option) {
    case INTERNET_OPTION_SECURITY_FLAGS:
        if (!readDword(buffer, length, value)) {
            return false;
        }
        // Only the two ignore-certificate bits are kept; any other bits passed in are dropped.
        m_securityFlags =
            value & (SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID);
        return true;
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        // Stored timeouts take effect at the next send, which copies them into the transfer setup.
        return storeDword(buffer, length, m_connectTimeout);
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
        return storeDword(buffer, length, m_receiveTimeout);
    default:
        return InternetHandle::setOption(option, buffer, length);
    }
}

bool HttpRequest::queryOption(DWORD option, void* buffer, LPDWORD length) const {
    switch (option) {
    case INTERNET_OPTION_REQUEST_FLAGS:
        return answerDword(m_options.flags, buffer, length);
    case INTERNET_OPTION_SECURITY_FLAGS: {
        const DWORD flags = m_options.flags | m_securityFlags;
        DWORD value =
            flags & (SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID);
        if (secure()) {
            // Reports https requests as secure, whatever flags were set.
            value |= SECURITY_FLAG_SECURE;
        }
        return answerDword(value, buffer, length);
    }
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        return answerDword(m_connectTimeout, buffer, length);
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
        return answerDword(m_receiveTimeout, buffer, length);
    case INTERNET_OPTION_URL:
        return answerString(url(), buffer, length);
    default:
        return InternetHandle::queryOption(option, buffer, length);
    }
}

} // namespace sarnet
