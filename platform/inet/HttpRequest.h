// The handle of HttpOpenRequestA (and of InternetOpenUrlA for http and https): one request,
// its response headers and its body stream.
#pragma once

#include "platform/inet/CurlTransfer.h"
#include "platform/inet/InternetConnection.h"
#include "platform/inet/ResponseHeaders.h"
#include "platform/inet/UrlCacheWriter.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sarnet {

class HttpRequest : public InternetHandle {
public:
    struct Options {
        std::string verb = "GET";
        std::string objectName = "/";
        std::string version = "HTTP/1.1";
        std::string referrer;
        std::vector<std::string> acceptTypes;
        DWORD flags = 0;
    };

    HttpRequest(std::shared_ptr<InternetConnection> connection, Options options);

    DWORD handleType() const override { return INTERNET_HANDLE_TYPE_HTTP_REQUEST; }
    bool setOption(DWORD option, const void* buffer, DWORD length) override;
    bool queryOption(DWORD option, void* buffer, LPDWORD length) const override;

    // Fill the URL cache under `url` when a GET answered 200 has been read whole.
    void fillCacheAs(std::string url) { m_cacheUrl = std::move(url); }

    // The calls behind HttpSendRequestA, HttpQueryInfoA, InternetReadFile and
    // InternetSetFilePointer; failures set the last error.
    bool send(std::string_view headers, std::string_view body);
    bool queryInfo(DWORD level, void* buffer, LPDWORD length, LPDWORD index);
    bool read(void* buffer, DWORD size, LPDWORD done);
    DWORD setFilePointer(LONG distance, DWORD method);

    // The address the request goes to.
    std::string url() const;

private:
    bool secure() const;
    std::vector<std::string> headerLines(std::string_view extra) const;
    std::optional<std::string> infoText(DWORD level, const void* buffer, LPDWORD index) const;
    bool fail(DWORD error, std::string text = {});

    std::shared_ptr<InternetConnection> m_connection;
    Options m_options;
    DWORD m_securityFlags = 0;
    DWORD m_connectTimeout;
    DWORD m_receiveTimeout;
    std::string m_cacheUrl;

    mutable std::mutex m_mutex;
    std::unique_ptr<UrlCacheWriter> m_cacheWriter; // outlives the transfer that feeds it
    std::unique_ptr<CurlTransfer> m_transfer;
    ResponseHeaders m_headers;
    std::uint64_t m_position = 0;
    std::uint64_t m_skipTo = 0;
};

} // namespace sarnet
