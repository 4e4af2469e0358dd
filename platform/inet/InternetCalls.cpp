// Sessions, connections, requests and downloads.
#include "platform/inet/FileUrlRequest.h"
#include "platform/inet/HttpRequest.h"
#include "platform/inet/InternetHandleTable.h"
#include "platform/inet/LastResponseInfo.h"
#include "platform/inet/ParsedUrl.h"
#include "platform/inet/UrlCracker.h"
#include "platform/kernel/LastError.h"

#include <cstring>

using namespace sarnet;

namespace {

// Turns a null C string into an empty one, so the std::string parameters of the handle
// constructors never receive a null pointer.
std::string text(LPCSTR value) {
    return value != nullptr ? value : "";
}

// A length of (DWORD)-1 means the text is NUL-terminated and is measured here; any other length is
// taken as given. A null pointer yields an empty view whatever the length, so ("Accept: x", -1)
// gives 9 characters and (nullptr, 40) gives none.
std::string_view counted(LPCSTR value, DWORD length) {
    if (value == nullptr) {
        return {};
    }
    return length == static_cast<DWORD>(-1) ? std::string_view(value)
                                            : std::string_view(value, length);
}

// Copies a null-terminated array of strings. A null array or one whose first entry is null gives
// an empty list.
std::vector<std::string> acceptList(LPCSTR* types) {
    std::vector<std::string> list;
    for (; types != nullptr && *types != nullptr; ++types) {
        list.emplace_back(*types);
    }
    return list;
}

// Cracks the URL and rejects every scheme except HTTP and HTTPS. It builds a connection and
// request that get no handles of their own, sends at once, and inserts only a request whose send
// succeeded, under the session handle. The connection object lives only through the request that
// holds it.
HINTERNET openHttpUrl(HINTERNET internet, const std::shared_ptr<InternetSession>& session,
                      std::string_view url, std::string_view headers, DWORD flags) {
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    // A nonzero length with a null pointer asks the cracker to fill in a pointer into `url` and
    // the part's length for the host, path and extra info.
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    if (const DWORD error = UrlCracker::crack(url, 0, parts); error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return nullptr;
    }
    // An https URL forces a secure request even when the caller's flags lack INTERNET_FLAG_SECURE.
    if (parts.nScheme == INTERNET_SCHEME_HTTPS) {
        flags |= INTERNET_FLAG_SECURE;
    }
    // The port is the one cracked from the URL, and this connection is given empty user name and
    // password.
    auto connection = std::make_shared<InternetConnection>(
        session, std::string(parts.lpszHostName, parts.dwHostNameLength), parts.nPort, "", "");
    HttpRequest::Options options;
    // The query goes to the server, so only a fragment is cut off. For example, extra info
    // "?a=1#top" adds "?a=1" to the path; with no '#', find returns npos and substr keeps all of
    // it.
    options.objectName = std::string(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The query goes to the server; a fragment stays with the caller.
    std::string_view extra(parts.lpszExtraInfo != nullptr ? parts.lpszExtraInfo : "",
                           parts.dwExtraInfoLength);
    options.objectName += extra.substr(0, extra.find('#'));
    options.acceptTypes = {"*/*"};
    options.flags = flags;
    auto request = std::make_shared<HttpRequest>(std::move(connection), std::move(options));
    // The cache entry is named by the whole URL minus its fragment.
    request->fillCacheAs(std::string(url.substr(0, url.find('#'))));
    // When the send fails, no handle is made, and the request and connection are released as their
    // last references go out of scope.
    if (!request->send(headers, {})) {
        return nullptr;
    }
    return InternetHandleTable::insert(request, internet);
}

} // namespace

HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass,
                        DWORD flags) {
    // Any session opened with the async flag is refused before an object is created.
    if ((flags & INTERNET_FLAG_ASYNC) != 0) {
        // Only synchronous sessions are offered.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto session = std::make_shared<InternetSession>(text(agent), accessType, text(proxy), flags);
    return InternetHandleTable::insert(std::move(session), nullptr);
}

HINTERNET InternetConnectA(HINTERNET internet, LPCSTR serverName, INTERNET_PORT serverPort,
                           LPCSTR userName, LPCSTR password, DWORD service, DWORD flags,
                           DWORD_PTR context) {
    // get has already set the last error when the handle is missing or is not a session.
    auto session = InternetHandleTable::get<InternetSession>(internet);
    if (session == nullptr) {
        return nullptr;
    }
    // Only the HTTP service is accepted, and it needs a non-empty server name.
    if (serverName == nullptr || *serverName == '\0' || service != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto connection = std::make_shared<InternetConnection>(session, serverName, serverPort,
                                                           text(userName), text(password));
    connection->setContext(context);
    // The connection is parented to the session, so closing the session handle also closes it.
    return InternetHandleTable::insert(std::move(connection), internet);
}

HINTERNET HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR objectName, LPCSTR version,
                           LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context) {
    auto connection = InternetHandleTable::get<InternetConnection>(connect);
    if (connection == nullptr) {
        return nullptr;
    }
    HttpRequest::Options options;
    // Null or empty strings leave the Options defaults in place; the referrer, by contrast,
    // becomes an empty string.
    if (verb != nullptr && *verb != '\0') {
        options.verb = verb;
    }
    if (objectName != nullptr && *objectName != '\0') {
        options.objectName = objectName;
    }
    if (version != nullptr && *version != '\0') {
        options.version = version;
    }
    options.referrer = text(referrer);
    options.acceptTypes = acceptList(acceptTypes);
    options.flags = flags;
    auto request = std::make_shared<HttpRequest>(std::move(connection), std::move(options));
    request->setContext(context);
    return InternetHandleTable::insert(std::move(request), connect);
}

BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength) {
    auto http = InternetHandleTable::get<HttpRequest>(request);
    if (http == nullptr) {
        return FALSE;
    }
    // A null body pointer gives an empty body even when optionalLength is nonzero.
    const std::string_view body =
        optional != nullptr ? std::string_view(static_cast<const char*>(optional), optionalLength)
                            : std::string_view();
    return http->send(counted(headers, headersLength), body) ? TRUE : FALSE;
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                    LPDWORD index) {
    auto http = InternetHandleTable::get<HttpRequest>(request);
    if (http == nullptr) {
        return FALSE;
    }
    return http->queryInfo(infoLevel, buffer, bufferLength, index) ? TRUE : FALSE;
}

// file: URLs are served by FileUrlRequest. Every other text goes to openHttpUrl, including text
// that parse rejects, such as "C:\dir", which has a single-letter "scheme".
HINTERNET InternetOpenUrlA(HINTERNET internet, LPCSTR url, LPCSTR headers, DWORD headersLength,
                           DWORD flags, DWORD_PTR context) {
    auto session = InternetHandleTable::get<InternetSession>(internet);
    if (session == nullptr) {
        return nullptr;
    }
    if (url == nullptr || *url == '\0') {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    const std::string_view address(url);
    const auto parsed = ParsedUrl::parse(address);
    if (parsed && UrlCracker::schemeOf(parsed->scheme) == INTERNET_SCHEME_FILE) {
        auto file = FileUrlRequest::open(address);
        if (file == nullptr) {
            return nullptr;
        }
        file->setContext(context);
        return InternetHandleTable::insert(std::move(file), internet);
    }
    HINTERNET handle =
        openHttpUrl(internet, session, address, counted(headers, headersLength), flags);
    if (handle != nullptr) {
        // The context is set on the new handle's object only after the request has been sent.
        InternetHandleTable::lookup(handle)->setContext(context);
    }
    return handle;
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
    // Arguments are checked first. Once they pass, *bytesRead is zeroed, so every later failure
    // reports 0 bytes read.
    if (bytesRead == nullptr || (buffer == nullptr && bytesToRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *bytesRead = 0;
    const auto object = InternetHandleTable::lookup(file);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Reads are dispatched by the object's dynamic type; session and connection handles fall
    // through to the incorrect-type error.
    if (auto http = std::dynamic_pointer_cast<HttpRequest>(object)) {
        return http->read(buffer, bytesToRead, bytesRead) ? TRUE : FALSE;
    }
    if (auto local = std::dynamic_pointer_cast<FileUrlRequest>(object)) {
        return local->read(buffer, bytesToRead, bytesRead) ? TRUE : FALSE;
    }
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
}

DWORD InternetSetFilePointer(HINTERNET file, LONG distanceToMove, PLONG distanceToMoveHigh,
                             DWORD moveMethod, DWORD_PTR context) {
    const auto object = InternetHandleTable::lookup(file);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // Only 32-bit distances are accepted. The high part must be 0, or -1 as the sign extension of
    // a negative low part: high -1 with low -5 passes, while high 1 is rejected. A null high
    // pointer uses the low part alone.
    if (distanceToMoveHigh != nullptr && *distanceToMoveHigh != 0 &&
        !(*distanceToMoveHigh == -1 && distanceToMove < 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (auto http = std::dynamic_pointer_cast<HttpRequest>(object)) {
        return http->setFilePointer(distanceToMove, moveMethod);
    }
    if (auto local = std::dynamic_pointer_cast<FileUrlRequest>(object)) {
        return local->setFilePointer(distanceToMove, moveMethod);
    }
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return INVALID_SET_FILE_POINTER;
}

BOOL InternetCloseHandle(HINTERNET internet) {
    return InternetHandleTable::close(internet) ? TRUE : FALSE;
}

BOOL InternetSetOptionA(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength) {
    const auto object = InternetHandleTable::lookup(internet);
    if (object == nullptr) {
        // A null handle reports an invalid option rather than an invalid handle.
        SetLastError(internet == nullptr ? ERROR_INTERNET_INVALID_OPTION : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->setOption(option, buffer, bufferLength) ? TRUE : FALSE;
}

BOOL InternetQueryOptionA(HINTERNET internet, DWORD option, LPVOID buffer, LPDWORD bufferLength) {
    const auto object = InternetHandleTable::lookup(internet);
    if (object == nullptr) {
        SetLastError(internet == nullptr ? ERROR_INTERNET_INVALID_OPTION : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->queryOption(option, buffer, bufferLength) ? TRUE : FALSE;
}

BOOL InternetGetLastResponseInfoA(LPDWORD error, LPSTR buffer, LPDWORD bufferLength) {
    if (error == nullptr || bufferLength == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // *error is written before the size check, so it is filled in even when the text does not fit.
    const std::string& message = LastResponseInfo::text();
    *error = LastResponseInfo::error();
    // Probing reports the size including the terminator: a 10-character message gives
    // *bufferLength 11.
    if (buffer == nullptr || *bufferLength < message.size() + 1) {
        *bufferLength = static_cast<DWORD>(message.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, message.c_str(), message.size() + 1);
    *bufferLength = static_cast<DWORD>(message.size());
    return TRUE;
}
