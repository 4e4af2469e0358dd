/*
 * Wraps WinINet for the installer. One session handle, opened at construction, serves every call.
 * OpenUrl keeps the current request, which ReadUrlText and DownloadFile then read, while
 * GetRemoteFileSize and ProbeUrl open handles of their own. Reads go through readBlock, which
 * fills a whole block so that a short block marks the end of the resource. Text arrives either as
 * 8-bit or as UTF-16LE with a byte-order mark, and the latter is converted block by block to the
 * ANSI code page.
 */
#include "installer/CUtilInstall.h"

#include "installer/ScopedHandle.h"
#include "installer/VoRuvoDoPathCreator.h"

#include "platform/fs/Files.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/nls/Conversions.h"
#include "platform/user/Messages.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kAgent = "WebClient_LoadScript";
constexpr DWORD kOpenFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
// Probes also accept certificates with an invalid date or name, so such a URL still counts as
// reachable.
constexpr DWORD kProbeFlags =
    kOpenFlags | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID | INTERNET_FLAG_IGNORE_CERT_CN_INVALID;
constexpr DWORD kProbeBlock = 256;
constexpr DWORD kResponseInfoSize = 1024;
constexpr DWORD kCacheEntryBufferSize = 4096;
constexpr DWORD kCookieOrHistory = COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY;
constexpr DWORD kFirstErrorStatus = 400;

// Turns UTF-16LE blocks into ANSI text. A character split between two blocks (an odd byte,
// or the first half of a surrogate pair) waits for the next block.
class Utf16Blocks {
public:
    // Bytes left from the last call come first. With 5 pending bytes, 2 units convert and the odd
    // byte waits. If the second unit (low byte first) were a high surrogate in 0xD800–0xDBFF, only
    // 1 unit would convert and 3 bytes would wait.
    std::string convert(const char* data, DWORD size) {
        m_pending.append(data, size);
        std::size_t units = m_pending.size() / 2;
        if (units > 0) {
            const auto last =
                static_cast<char16_t>(static_cast<unsigned char>(m_pending[units * 2 - 2]) |
                                      static_cast<unsigned char>(m_pending[units * 2 - 1]) << 8);
            if (last >= 0xD800 && last <= 0xDBFF) {
                --units;
            }
        }
        std::string text = toAnsi(m_pending.data(), units);
        m_pending.erase(0, units * 2);
        return text;
    }

private:
    // The units are copied into a char16_t vector, which gives WideCharToMultiByte an aligned
    // buffer. A failed conversion returns 0, which yields empty text.
    static std::string toAnsi(const char* bytes, std::size_t units) {
        if (units == 0) {
            return {};
        }
        std::vector<char16_t> wide(units);
        std::memcpy(wide.data(), bytes, units * 2);
        // Four bytes per character is enough for any ANSI code page.
        std::string text(units * 4, '\0');
        const int length = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()),
                                               static_cast<int>(units), text.data(),
                                               static_cast<int>(text.size()), nullptr, nullptr);
        text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        // The text ends at its first zero character, as 8-bit text does.
        return text.substr(0, text.find('\0'));
    }

    std::string m_pending;
};

// What the server sends instead of a missing file.
bool isErrorPage(const std::string& firstBlock) {
    // Only the first 511 characters of the first block are searched, so markers later in the text
    // are not seen.
    const std::string start = firstBlock.substr(0, CUtilInstall::kTextBlock - 1);
    return (start.find("html") != std::string::npos && start.find("404") != std::string::npos) ||
           start.find("The page cannot be found") != std::string::npos;
}

// A server that answers with an error status (a missing file, no permission) has not sent the
// resource, whatever its error page holds. Local files have no status.
bool isErrorStatus(HINTERNET request) {
    DWORD status = 0;
    DWORD length = sizeof status;
    // A status that cannot be queried, as for a file: URL, counts as no error.
    return HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                          &length, nullptr) &&
           status >= kFirstErrorStatus;
}

// The local path of a file: URL, "file://" cut off; "file:///C:/..." also names drive C.
std::string fileUrlPath(const std::string& url) {
    std::string path = url.size() > 7 ? url.substr(7) : std::string();
    if (path.size() >= 3 && (path[0] == '/' || path[0] == '\\') &&
        std::isalpha(static_cast<unsigned char>(path[1])) != 0 && path[2] == ':') {
        path.erase(0, 1);
    }
    return path;
}

// Reads a whole block: the connection hands out what has arrived, so a short read is not the
// end of the resource; only an empty read is. Fewer than `size` bytes therefore means the
// resource ended. False when a read failed (last error set), whatever it had read before.
bool readBlock(HINTERNET request, char* buffer, DWORD size, DWORD* read) {
    *read = 0;
    // Example: reading 512 bytes of a 700-byte resource fills the first block. The next call gets
    // 188 bytes and then an empty read, so the caller sees 188 < 512 and stops.
    while (*read < size) {
        DWORD got = 0;
        if (!InternetReadFile(request, buffer + *read, size - *read, &got)) {
            return false;
        }
        if (got == 0) {
            break;
        }
        *read += got;
    }
    return true;
}

// Ends a download that failed after its file was created.
WORD abandonDownload(HANDLE file, const std::string& path, WORD result) {
    // The handle is closed before DeleteFileA, because the file was opened with no sharing.
    CloseHandle(file);
    DeleteFileA(path.c_str());
    return result;
}

} // namespace

CUtilInstall::CUtilInstall()
    : m_internet(InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {}

CUtilInstall::~CUtilInstall() = default;

WORD CUtilInstall::OpenUrl(const std::string& url) {
    if (!m_internet) {
        return Failed;
    }
    // The previous request is released before the new one opens. If the open fails, no request is
    // current and m_isFileUrl keeps its old value.
    m_request.reset();
    m_request.reset(InternetOpenUrlA(m_internet.get(), url.c_str(), nullptr, 0, kOpenFlags, 0));
    if (!m_request) {
        return OpenFailed;
    }
    // Any URL containing "file:" anywhere counts as local. GetRemoteFileSize chooses its method by
    // this flag, so it depends on the last OpenUrl.
    m_isFileUrl = url.find("file:") != std::string::npos;
    return Success;
}

WORD CUtilInstall::ReadUrlText(const std::string& url, std::string* text) {
    if (text == nullptr || !m_internet) {
        return Failed;
    }
    if (OpenUrl(url) != Success) {
        return OpenFailed;
    }
    text->clear();
    // The status is checked before anything is read, so an error status never reaches the text.
    if (isErrorStatus(m_request.get())) {
        return ErrorPage;
    }
    Utf16Blocks utf16;
    bool isUtf16 = false;
    bool first = true;
    for (;;) {
        // The two extra zero bytes keep even a full 512-byte block terminated for the 8-bit
        // std::string(buffer) copy, which stops at the first zero byte.
        char buffer[kTextBlock + 2] = {};
        DWORD read = 0;
        if (!readBlock(m_request.get(), buffer, kTextBlock, &read)) {
            // A text cut short by a broken connection is not the resource.
            text->clear();
            return NoData;
        }
        std::string block;
        DWORD skip = 0;
        // The byte-order mark is looked for only at the start of the first block. After that,
        // every block goes through the same converter, whose pending bytes carry across blocks.
        if (first && read >= 2 && static_cast<unsigned char>(buffer[0]) == 0xFF &&
            static_cast<unsigned char>(buffer[1]) == 0xFE) {
            isUtf16 = true;
            skip = 2;
        }
        block = isUtf16 ? utf16.convert(buffer + skip, read - skip) : std::string(buffer);
        // Only the first converted block is checked for an error page.
        if (first && isErrorPage(block)) {
            text->clear();
            return ErrorPage;
        }
        first = false;
        text->append(block);
        // A block shorter than 512 bytes, including an empty one, ends the resource.
        if (read != kTextBlock) {
            break;
        }
    }
    return text->empty() ? NoData : Success;
}

WORD CUtilInstall::GetRemoteFileSize(const std::string& url, DWORD* size) {
    if (!m_internet || size == nullptr) {
        return Failed;
    }
    ScopedInternetHandle file(
        InternetOpenUrlA(m_internet.get(), url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
    if (!file) {
        return OpenFailed;
    }
    if (isErrorStatus(file.get())) {
        return NoData;
    }
    // The first 128 bytes must arrive; a shorter resource returns NoData before any size is asked.
    char start[kMinimumFileSize];
    DWORD read = 0;
    if (!readBlock(file.get(), start, kMinimumFileSize, &read) || read < kMinimumFileSize) {
        return NoData;
    }
    DWORD found = INVALID_FILE_SIZE;
    // For a file URL, the size comes from the local file the URL names. Otherwise it comes from
    // moving the request's file pointer to the end.
    if (m_isFileUrl) {
        ScopedHandle local(CreateFileA(fileUrlPath(url).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!local.valid()) {
            return NoData;
        }
        found = GetFileSize(local.get(), nullptr);
    } else {
        found = InternetSetFilePointer(file.get(), 0, nullptr, FILE_END, 0);
    }
    if (found == INVALID_FILE_SIZE) {
        return NoData;
    }
    *size = found;
    return Success;
}

WORD CUtilInstall::DownloadFile(const std::string& url, const std::string& localPath, HWND window,
                                UINT message, WPARAM wParam, DWORD* bytesWritten,
                                const std::atomic<bool>* continueFlag) {
    if (localPath.empty() || !m_internet) {
        return Failed;
    }
    // An error status here is reported as OpenFailed rather than ErrorPage.
    if (OpenUrl(url) != Success || isErrorStatus(m_request.get())) {
        return OpenFailed;
    }
    // Only a backslash separates the directory, which is created before the file; a path with only
    // forward slashes returns NoBackslash.
    const auto backslash = localPath.rfind('\\');
    if (backslash == std::string::npos) {
        return NoBackslash;
    }
    VoRuvoDoPathCreator().CreatePath(localPath.substr(0, backslash));
    // CREATE_ALWAYS replaces any existing file at localPath.
    HANDLE file = CreateFileA(localPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return WriteFailed;
    }
    std::vector<char> buffer(kDownloadBlock);
    DWORD total = 0;
    for (;;) {
        // The flag is checked before each block, so a stop takes effect after at most one more
        // block, and the partial file is deleted.
        if (continueFlag != nullptr && !continueFlag->load()) {
            return abandonDownload(file, localPath, Failed);
        }
        DWORD read = 0;
        if (!readBlock(m_request.get(), buffer.data(), kDownloadBlock, &read)) {
            return abandonDownload(file, localPath, NoData);
        }
        DWORD written = 0;
        if (!WriteFile(file, buffer.data(), read, &written, nullptr) || written != read) {
            return abandonDownload(file, localPath, WriteFailed);
        }
        total += read;
        if (window != nullptr) {
            // SendMessageA waits until the window has handled the message, so each report arrives
            // before the next block is read.
            SendMessageA(window, message, wParam, static_cast<LPARAM>(read));
        }
        // Example: a 40000-byte file comes as 16348, 16348 and 7304 bytes, and the short last
        // block ends the loop with total 40000. A size that is an exact multiple of the block ends
        // with an empty block, whose progress message carries 0.
        if (read != kDownloadBlock) {
            break;
        }
    }
    if (bytesWritten != nullptr) {
        *bytesWritten = total;
    }
    CloseHandle(file);
    return Success;
}

int CUtilInstall::ProbeUrl(const std::string& url, DWORD* errorCode) {
    if (!m_internet) {
        return -1;
    }
    ScopedInternetHandle probe(
        InternetOpenUrlA(m_internet.get(), url.c_str(), nullptr, 0, kProbeFlags, 0));
    char buffer[kProbeBlock];
    DWORD read = 0;
    // Any successful read counts, even one returning zero bytes. A failed open or read falls
    // through with the last error.
    if (probe && InternetReadFile(probe.get(), buffer, kProbeBlock, &read)) {
        return 0;
    }
    DWORD error = GetLastError();
    // For an extended error, the server's response code replaces the error; the response text is
    // read but not returned.
    if (error == ERROR_INTERNET_EXTENDED_ERROR) {
        char text[kResponseInfoSize] = {};
        DWORD length = kResponseInfoSize;
        InternetGetLastResponseInfoA(&error, text, &length);
    }
    if (errorCode != nullptr) {
        *errorCode = error;
    }
    return -1;
}

bool CUtilInstall::PurgeUrlCache() {
    std::vector<BYTE> buffer(kCacheEntryBufferSize);
    auto* entry = reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOA>(buffer.data());
    DWORD size = static_cast<DWORD>(buffer.size());
    HANDLE search = FindFirstUrlCacheEntryA(nullptr, entry, &size);
    // When the first entry does not fit, size holds the bytes needed. The buffer grows to that
    // size, and the entry pointer is taken again because resize may move the data.
    while (search == nullptr && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size);
        entry = reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOA>(buffer.data());
        search = FindFirstUrlCacheEntryA(nullptr, entry, &size);
    }
    if (search == nullptr) {
        // An empty cache counts as fully walked.
        return GetLastError() == ERROR_NO_MORE_ITEMS;
    }
    bool walked = false;
    for (;;) {
        // Cookie and history entries are kept. The result of each deletion is not checked.
        if ((entry->CacheEntryType & kCookieOrHistory) == 0) {
            DeleteUrlCacheEntry(entry->lpszSourceUrlName);
        }
        // size is reset to the buffer's size before each call, because the previous call overwrote
        // it.
        size = static_cast<DWORD>(buffer.size());
        BOOL next = FindNextUrlCacheEntryA(search, entry, &size);
        while (!next && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(size);
            entry = reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOA>(buffer.data());
            next = FindNextUrlCacheEntryA(search, entry, &size);
        }
        if (!next) {
            // The walk counts as complete only when it stops with ERROR_NO_MORE_ITEMS.
            walked = GetLastError() == ERROR_NO_MORE_ITEMS;
            break;
        }
    }
    FindCloseUrlCache(search);
    return walked;
}
