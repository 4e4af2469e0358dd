// Listing a folder by pattern: FindFirstFileA, FindNextFileA, FindClose.
#pragma once

#include "platform/fs/FileInfo.h"

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// The pattern is a folder and a name that may hold * and ?; "*.*" matches every name. A folder
// other than a drive root lists "." and ".." first. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND
// when nothing matches, ERROR_PATH_NOT_FOUND when the folder is missing.
SARNET_API HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
SARNET_API BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData);
SARNET_API BOOL FindClose(HANDLE findFile);
