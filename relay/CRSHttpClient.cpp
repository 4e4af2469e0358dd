/*
 * Runs one POST exchange at a time through the Internet calls. Open makes the root handle, and
 * CombineUrl resolves a page's URL against its context. Execute cracks the URL into member
 * buffers, connects, sends, and hands the request to ReadBody, which appends the body chunk by
 * chunk. The cracked components and the read buffer are members that each Execute overwrites. Each
 * Execute opens and closes its own connection and request handles, while the root handle lives
 * until Close or destruction. Failures the user must see go through ShowError.
 */
#include "relay/CRSHttpClient.h"

#include "platform/user/MessageBox.h"

namespace {

// Caption of every box that ShowError shows; the tests check for it.
constexpr char kCaption[] = "ERROR";
constexpr char kContentType[] = "Content-Type: application/x-www-form-urlencoded";
// Reload from the server without writing to the cache, and keep the connection for later requests.
// Answer no authentication challenge, accept certificates with a bad date or a mismatched name,
// and show no UI.
constexpr DWORD kPlainFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
    INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID |
    INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_NO_UI | INTERNET_FLAG_FORMS_SUBMIT;
// The same flags plus TLS, chosen in Execute when the port is 443.
constexpr DWORD kSecureFlags = kPlainFlags | INTERNET_FLAG_SECURE;
// Pins the combined values that the flag tests compare with what the root handle reports.
static_assert(kPlainFlags == 0x84443240 && kSecureFlags == 0x84C43240);

} // namespace

CRSHttpClient::CRSHttpClient()
    : m_hostName(kUrlBufferSize), m_urlPath(kUrlBufferSize), m_extraInfo(kUrlBufferSize),
      m_readBuffer(kReadChunk + 1) {
    // This build's own structure size; scheme, user name and password are not asked for.
    m_components.dwStructSize = sizeof m_components;
    // With non-null pointers and nonzero lengths, InternetCrackUrlA copies each part into these
    // member buffers instead of pointing into the URL.
    m_components.lpszHostName = m_hostName.data();
    m_components.lpszUrlPath = m_urlPath.data();
    m_components.lpszExtraInfo = m_extraInfo.data();
}

CRSHttpClient::~CRSHttpClient() {
    // Releases the root handle if Open made one; Close nulls it, so a Close before destruction is
    // harmless.
    Close();
}

void CRSHttpClient::ShowError(const char* text) {
    MessageBoxA(nullptr, text, kCaption, MB_OK);
}

bool CRSHttpClient::Open(const char* agent) {
    // PRECONFIG takes the system's proxy settings; the agent string becomes the User-Agent header
    // of every request.
    m_internet = InternetOpenA(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (m_internet == nullptr) {
        ShowError("Critical Error - could not initialize with InternetOpen!");
        return false;
    }
    return true;
}

bool CRSHttpClient::CombineUrl(const std::string& urlContext, const std::string& url,
                               std::string& combined) {
    // The length goes in as the buffer size and comes back as the result's length. A result of
    // 2048 characters or more leaves no room for the terminator, and the call fails.
    std::vector<char> buffer(kUrlBufferSize);
    DWORD length = kUrlBufferSize;
    if (!InternetCombineUrlA(urlContext.c_str(), url.c_str(), buffer.data(), &length,
                             ICU_NO_ENCODE)) {
        // On failure `combined` is left untouched.
        return false;
    }
    combined.assign(buffer.data());
    return true;
}

bool CRSHttpClient::Execute(const std::string& url, const std::string& data,
                            std::string& response) {
    if (m_internet == nullptr) {
        // Without Open there is no box: the exchange just fails.
        return false;
    }
    // A previous call shortened the lengths to what it found.
    m_components.dwHostNameLength = kUrlBufferSize;
    m_components.dwUrlPathLength = kUrlBufferSize;
    m_components.dwExtraInfoLength = kUrlBufferSize;
    // ICU_ESCAPE turns escapes into characters, so "/echo%41%2Dz" is sent as "/echoA-z". A path of
    // 2048 characters does not fit its buffer and the crack fails.
    if (!InternetCrackUrlA(url.c_str(), 0, ICU_ESCAPE, &m_components)) {
        ShowError("URL not vaild (could not be cracked)!");
        return false;
    }
    // The HTTP connect makes no network contact. A file: URL fails here, but a closed port only
    // shows when the body is read.
    HINTERNET connect = InternetConnectA(m_internet, m_components.lpszHostName, m_components.nPort,
                                         nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (connect == nullptr) {
        ShowError("Could not Connect to Server!");
        return false;
    }
    // The port alone decides: the scheme is not consulted.
    const DWORD flags =
        m_components.nPort == INTERNET_DEFAULT_HTTPS_PORT ? kSecureFlags : kPlainFlags;
    LPCSTR acceptTypes[] = {"*/*", nullptr};
    // The object name is the path alone: query and fragment are not sent.
    HINTERNET request = HttpOpenRequestA(connect, "POST", m_components.lpszUrlPath, "HTTP/1.0",
                                         nullptr, acceptTypes, flags, 0);
    if (request == nullptr) {
        InternetCloseHandle(connect);
        // Only the connection handle is open here; this failure shows no box.
        return false;
    }
    // A failed send shows in the read that follows; the answer's status is not examined.
    HttpSendRequestA(request, kContentType, sizeof kContentType - 1, const_cast<char*>(data.data()),
                     static_cast<DWORD>(data.size()));
    // Any status with a readable body counts as completed, so a 404 page or an authentication
    // challenge lands in `response`.
    const bool completed = ReadBody(request, response);
    // The request handle is closed before the connection it was opened on.
    InternetCloseHandle(request);
    InternetCloseHandle(connect);
    return completed;
}

bool CRSHttpClient::ReadBody(HINTERNET request, std::string& response) {
    for (;;) {
        DWORD read = 0;
        // Reads at most kReadChunk bytes, one less than the buffer holds.
        if (!InternetReadFile(request, m_readBuffer.data(), kReadChunk, &read)) {
            // A body cut short is no completed answer; what arrived stays in the response.
            ShowError("InternetReadFile failed!");
            return false;
        }
        // A successful read of zero bytes marks the end of the body. This holds both when
        // Content-Length is reached and when a server without it closes the connection.
        if (read == 0) {
            return true;
        }
        m_readBuffer[read] = '\0';
        // Appends by count, so zero bytes in the body are kept.
        response.append(m_readBuffer.data(), read);
    }
}

void CRSHttpClient::Close() {
    // Safe to call twice: the second call finds a null handle.
    if (m_internet != nullptr) {
        InternetCloseHandle(m_internet);
        m_internet = nullptr;
    }
}
