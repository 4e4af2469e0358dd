// The network side of one relayed request: resolves the URL against its context and runs one
// synchronous POST exchange through the Internet calls, collecting the whole body. Each worker
// owns one client and uses it only on its own thread.
#pragma once

#include "platform/inet/WinInet.h"

#include <string>
#include <vector>

class CRSHttpClient {
public:
    // Component buffers hold 2047 characters and a terminator; the combined URL as well.
    static constexpr DWORD kUrlBufferSize = 2048;
    static constexpr DWORD kReadChunk = 0x10000;

    CRSHttpClient();
    ~CRSHttpClient();
    CRSHttpClient(const CRSHttpClient&) = delete;
    CRSHttpClient& operator=(const CRSHttpClient&) = delete;

    // Opens the root handle; on failure tells the user and keeps a null handle, so that every
    // later Execute fails at once.
    bool Open(const char* agent);
    // The context as base and the URL as relative address, combined without encoding; false
    // when they cannot be combined into 2047 characters.
    bool CombineUrl(const std::string& urlContext, const std::string& url, std::string& combined);
    // POSTs `data` to `url` and appends every byte received to `response` (never clears it).
    // False when the exchange did not run to the end of the body.
    bool Execute(const std::string& url, const std::string& data, std::string& response);
    void Close();

    // The root handle, for callers that ask it about the requests it carried.
    HINTERNET Handle() const { return m_internet; }

private:
    bool ReadBody(HINTERNET request, std::string& response);
    static void ShowError(const char* text);

    HINTERNET m_internet = nullptr;
    URL_COMPONENTSA m_components{};
    std::vector<char> m_hostName;
    std::vector<char> m_urlPath;
    std::vector<char> m_extraInfo;
    std::vector<char> m_readBuffer;
};
