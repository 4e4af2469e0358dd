// Code page conversions between 8-bit strings and UTF-16.
#pragma once

#include "platform/base/Types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

SARNET_API UINT GetACP();
SARNET_API UINT GetOEMCP();
SARNET_API BOOL IsValidCodePage(UINT codePage);

// Returns the number of UTF-16 units written (or needed when wideSize is 0), including the
// terminator when multiByteSize is -1; 0 with the last error on failure.
SARNET_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteSize,
                                   LPWSTR wide, int wideSize);

// Returns the number of bytes written (or needed when multiByteSize is 0), including the
// terminator when wideSize is -1; 0 with the last error on failure.
SARNET_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideSize,
                                   LPSTR multiByte, int multiByteSize, LPCSTR defaultChar,
                                   LPBOOL usedDefaultChar);
