/*
 * Fetches the raw bytes of a document to load. The location's prefix decides between the
 * platform's Internet calls and a file read through the Windows path mapping. Each failure becomes
 * a ParseFailure naming the location, so the caller can report it through the parse error.
 */
#include "platform/xml/XmlSource.h"

#include "platform/base/Errors.h"
#include "platform/fs/WindowsPath.h"
#include "platform/inet/WinInet.h"
#include "platform/nls/Ansi.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>

namespace sarnet::xml {

namespace {

struct InternetHandleCloser {
    void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

bool startsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

XmlSource::Result XmlSource::read(const std::string& location) {
    return isUrl(location) ? readUrl(location) : readFile(location);
}

bool XmlSource::isUrl(const std::string& location) {
    return startsWithNoCase(location, "http://") || startsWithNoCase(location, "https://") ||
           startsWithNoCase(location, "file:");
}

XmlSource::Result XmlSource::readUrl(const std::string& url) {
    InternetHandle session(
        InternetOpenA("Sarnet XML", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session)
        return notFound(url);
    InternetHandle file(InternetOpenUrlA(session.get(), url.c_str(), nullptr, 0,
                                         INTERNET_FLAG_NO_UI | INTERNET_FLAG_RELOAD, 0));
    if (!file) {
        ParseFailure failure = notFound(url);
        // A URL that cannot be opened reports the resource code instead of the object code that
        // notFound sets.
        failure.errorCode = INET_E_RESOURCE_NOT_FOUND;
        return failure;
    }
    // An error page is not the document that was asked for.
    if (!startsWithNoCase(url, "file:")) {
        DWORD status = 0;
        DWORD size = sizeof status;
        // If the status cannot be queried, the body is still read. A status of 404 or 500 fails,
        // while 200 passes.
        if (HttpQueryInfoA(file.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                           &size, nullptr) &&
            status >= 400) {
            return notFound(url);
        }
    }
    std::string bytes;
    char buffer[16384];
    DWORD read = 0;
    // InternetReadFile succeeds with zero bytes at the end of the data; a false return mid-stream
    // is a failed download.
    while (InternetReadFile(file.get(), buffer, sizeof buffer, &read)) {
        if (read == 0)
            return bytes;
        bytes.append(buffer, read);
    }
    ParseFailure failure = notFound(url);
    failure.errorCode = INET_E_RESOURCE_NOT_FOUND;
    return failure;
}

XmlSource::Result XmlSource::readFile(const std::string& path) {
    const auto unixPath = WindowsPath::resolve(path.c_str());
    if (!unixPath)
        return notFound(path);
    std::error_code ec;
    // Missing paths and directories are refused before opening. The error_code overload keeps
    // filesystem errors from throwing.
    if (!std::filesystem::is_regular_file(*unixPath, ec))
        return notFound(path);
    std::ifstream in(*unixPath, std::ios::binary);
    if (!in)
        return notFound(path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // bad() catches read errors; reaching the end only sets eof.
    if (in.bad())
        return notFound(path);
    return bytes;
}

ParseFailure XmlSource::notFound(const std::string& location) {
    ParseFailure failure;
    failure.errorCode = INET_E_OBJECT_NOT_FOUND;
    failure.reason = "The system cannot locate the object specified.";
    // location is in the ANSI code page, while the failure's url is UTF-8.
    failure.url = Ansi::toUtf8(location);
    return failure;
}

} // namespace sarnet::xml
