// URL combination and cracking.
#include "platform/inet/UrlCombiner.h"
#include "platform/inet/UrlCracker.h"
#include "platform/kernel/LastError.h"

#include <cstring>

using namespace sarnet;

// On success *bufferLength gets the length without the NUL; a null or too-small buffer reports the
// length with it. Example: a 20-character result needs 21, and after success reports 20.
BOOL InternetCombineUrlA(LPCSTR baseUrl, LPCSTR relativeUrl, LPSTR buffer, LPDWORD bufferLength,
                         DWORD flags) {
    if (baseUrl == nullptr || relativeUrl == nullptr || bufferLength == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string combined = UrlCombiner::combine(baseUrl, relativeUrl, flags);
    if (buffer == nullptr || *bufferLength < combined.size() + 1) {
        *bufferLength = static_cast<DWORD>(combined.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, combined.c_str(), combined.size() + 1);
    *bufferLength = static_cast<DWORD>(combined.size());
    return TRUE;
}

// Accepts both the 32-bit size and the native size of URL_COMPONENTSA. A urlLength of 0 means the
// URL runs to its NUL, and UrlCracker's nonzero error code becomes the last error.
BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components) {
    if (url == nullptr || components == nullptr ||
        (components->dwStructSize != URL_COMPONENTSA_SIZE_32 &&
         components->dwStructSize != sizeof(URL_COMPONENTSA))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string_view text =
        urlLength == 0 ? std::string_view(url) : std::string_view(url, urlLength);
    if (const DWORD error = UrlCracker::crack(text, flags, *components); error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
