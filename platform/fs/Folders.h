// The workstation's well-known folders, the current folder and free disk space.
#pragma once

#include "platform/base/Errors.h"

#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// Each returns the length written without the terminator, or the size needed with it when
// the buffer is too small; 0 on failure.
SARNET_API UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
SARNET_API UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
SARNET_API UINT GetSystemWindowsDirectoryA(LPSTR buffer, UINT size);
// Ends with a backslash: TMP or TEMP when it holds a Windows path, else C:\WINDOWS\Temp\.
SARNET_API DWORD GetTempPathA(DWORD size, LPSTR buffer);
SARNET_API DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
SARNET_API BOOL SetCurrentDirectoryA(LPCSTR pathName);

// `path` receives up to MAX_PATH characters.
SARNET_API HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

SARNET_API BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailable,
                                    PULARGE_INTEGER totalNumberOfBytes,
                                    PULARGE_INTEGER totalNumberOfFreeBytes);
