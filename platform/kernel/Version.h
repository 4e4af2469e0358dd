// The Windows version this workstation reports: the one held in the prefix's registry
// (HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion and the product options), Windows NT 5.1
// build 2600, a workstation, where the registry holds nothing.
#pragma once

#include "platform/base/Types.h"

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u

#define VER_NT_WORKSTATION 1u
#define VER_NT_DOMAIN_CONTROLLER 2u
#define VER_NT_SERVER 3u

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
using LPOSVERSIONINFOEXA = OSVERSIONINFOEXA*;

// Fills an OSVERSIONINFOA or, when dwOSVersionInfoSize says so, an OSVERSIONINFOEXA; another
// size fails with ERROR_INSUFFICIENT_BUFFER.
SARNET_API BOOL GetVersionExA(LPOSVERSIONINFOA info);
// Major version in the low byte, minor in the next, build number in the high word.
SARNET_API DWORD GetVersion();
