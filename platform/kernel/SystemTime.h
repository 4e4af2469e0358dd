// Clocks and calendar times.
#pragma once

#include "platform/base/Types.h"

SARNET_API void GetSystemTime(LPSYSTEMTIME time);
SARNET_API void GetLocalTime(LPSYSTEMTIME time);
SARNET_API void GetSystemTimeAsFileTime(LPFILETIME time);
// Milliseconds since the system started; wraps after 49.7 days.
SARNET_API DWORD GetTickCount();
SARNET_API ULONGLONG GetTickCount64();
SARNET_API BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
SARNET_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

SARNET_API BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
SARNET_API BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
SARNET_API BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
SARNET_API BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
