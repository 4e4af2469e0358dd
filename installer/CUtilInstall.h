// The installer's way to the server: reads text resources, asks file sizes, downloads files
// with progress messages, probes URLs and empties the URL cache. One object serves one
// operation on one thread.
#pragma once

#include "installer/ScopedInternetHandle.h"

#include "platform/base/Types.h"

#include <atomic>
#include <string>

class CUtilInstall {
public:
    // Transfer results; they double as installer message numbers.
    enum Result : WORD {
        Success = 0,
        Failed = 18,      // no session, a missing argument, or a stopped download
        NoBackslash = 21, // the local target path names no directory
        ErrorPage = 24,   // the server sent an error page or status instead of the text
        OpenFailed = 25,  // the URL cannot be opened, or a download finds no file there
        NoData = 26,      // no text, a missing file or one under 128 bytes, a failed read, or
                          // no size
        WriteFailed = 27, // the local file cannot be created or fully written
    };

    // Text blocks, download blocks and the smallest file a size query accepts.
    static constexpr DWORD kTextBlock = 512;
    static constexpr DWORD kDownloadBlock = 16348;
    static constexpr DWORD kMinimumFileSize = 128;

    CUtilInstall();
    virtual ~CUtilInstall();
    CUtilInstall(const CUtilInstall&) = delete;
    CUtilInstall& operator=(const CUtilInstall&) = delete;

    // Opens url, bypassing and not filling the cache, as the current request.
    WORD OpenUrl(const std::string& url);
    // The whole resource as ANSI text; a UTF-16 resource with a byte-order mark is converted.
    WORD ReadUrlText(const std::string& url, std::string* text);
    WORD GetRemoteFileSize(const std::string& url, DWORD* size);
    // Downloads url to localPath (a Windows path). After every read, `window` (when given) gets
    // `message` with `wParam` and the bytes read. A continue flag that turns false stops the
    // download. No partial file is left behind by any failure.
    WORD DownloadFile(const std::string& url, const std::string& localPath, HWND window,
                      UINT message, WPARAM wParam, DWORD* bytesWritten,
                      const std::atomic<bool>* continueFlag);
    // 0 when url opens and reads; otherwise -1 with the error code in *errorCode.
    int ProbeUrl(const std::string& url, DWORD* errorCode);
    // Deletes every cache entry except cookies and history; true when the walk got to the end.
    bool PurgeUrlCache();

    bool isFileUrl() const { return m_isFileUrl; }

private:
    ScopedInternetHandle m_internet;
    ScopedInternetHandle m_request;
    bool m_isFileUrl = false;
};
