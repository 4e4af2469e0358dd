// One HTTP exchange on libcurl: sends the request, waits for the final response's headers, and
// streams the body to the reader. The body is buffered up to a bound; beyond it the transfer
// pauses until the reader catches up, so a large download never sits in memory whole.
#pragma once

#include "platform/base/Errors.h"

#include <curl/curl.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sarnet {

class TransferDriver;

class CurlTransfer {
public:
    struct Setup {
        std::string url;
        std::string verb = "GET";
        bool http10 = false;
        std::vector<std::string> headers; // complete header lines, no line ends
        std::string body;
        std::string userAgent;
        DWORD accessType = 0;
        std::string proxy;
        DWORD connectTimeoutMs = 60000;
        DWORD receiveTimeoutMs = 30000;
        bool keepConnection = false;
        bool followRedirects = true;
        bool ignoreCertDate = false;
        bool ignoreCertName = false;
    };

    CurlTransfer(TransferDriver& driver, Setup setup);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Sends the request and waits for the final response's headers: ERROR_SUCCESS or the
    // WinINet error that ended the exchange.
    DWORD start();
    // Hands out up to `size` bytes of what has arrived, waiting only while nothing has: a short
    // read is not the end, only a read of 0 bytes is. Once the body received is used up, a
    // transfer that failed reports its error (ERROR_INTERNET_CONNECTION_ABORTED for a peer that
    // hung up mid-body).
    DWORD read(void* buffer, DWORD size, DWORD& done);

    // The final response's status line and headers, each ending in CRLF, then an empty line.
    const std::string& rawHeaders() const { return m_rawHeaders; }
    // Curl's text for the last failure.
    const std::string& errorText() const { return m_errorText; }

    // Watches the body as it arrives and the end of the transfer (true when complete). Call it
    // before the first read: the body received so far is passed on at once.
    void watch(std::function<void(std::string_view)> body, std::function<void(bool)> end);

    // Called by the driver when the transfer ends.
    void finished(CURLcode result);

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    void headerLine(std::string_view line);
    size_t bodyData(std::string_view data);
    bool configure();
    size_t buffered() const { return m_data.size() - m_readPos; }
    size_t pauseThreshold() const;
    void resumeIfRoom();
    // Runs the session's transfers until `done` holds or this transfer ends.
    void pumpUntil(const std::function<bool()>& done);

    TransferDriver& m_driver;
    Setup m_setup;
    int m_pool = 0;
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    bool m_added = false;

    std::string m_block; // header block being received
    long m_blockStatus = 0;
    bool m_blockHasLocation = false;
    std::string m_rawHeaders;
    bool m_headersDone = false;

    std::string m_data;
    size_t m_readPos = 0;
    size_t m_want = 0;
    bool m_paused = false;

    bool m_finished = false;
    DWORD m_error = ERROR_SUCCESS;
    std::string m_errorText;

    std::function<void(std::string_view)> m_bodyWatch;
    std::function<void(bool)> m_endWatch;
};

} // namespace sarnet
