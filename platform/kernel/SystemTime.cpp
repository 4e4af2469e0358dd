/*
 * Supplies Win32 time calls on top of clock_gettime and the C++20 chrono calendar. Wall-clock time
 * is kept as FILETIME ticks of 100 nanoseconds since 1601; ticksToSystemTime splits it into
 * calendar fields and SystemTimeToFileTime rebuilds it. Local times shift UTC by the zone offset
 * in effect at the moment of the call. Tick counts and the performance counter read other system
 * clocks, which do not follow changes to the wall clock.
 */
#include "platform/kernel/SystemTime.h"

#include "platform/kernel/LastError.h"

#include <chrono>
#include <ctime>

namespace {

using namespace std::chrono;

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr LONGLONG kUnixEpochInFileTime = 116444736000000000LL;
constexpr LONGLONG kTicksPerSecond = 10000000LL;
constexpr LONGLONG kTicksPerDay = kTicksPerSecond * 86400;
// The performance counter counts nanoseconds of the monotonic clock.
constexpr LONGLONG kPerformanceFrequency = 1000000000LL;

ULONGLONG toQuad(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME fromQuad(ULONGLONG value) {
    return {static_cast<DWORD>(value & 0xffffffffu), static_cast<DWORD>(value >> 32)};
}

// Ticks since 1601 of the current time.
ULONGLONG nowInTicks() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Precision below 100 nanoseconds is dropped: a tv_nsec of 123456789 adds 1234567 ticks.
    return static_cast<ULONGLONG>(kUnixEpochInFileTime + now.tv_sec * kTicksPerSecond +
                                  now.tv_nsec / 100);
}

// Seconds east of UTC of the local time zone now.
LONGLONG localOffsetSeconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // This is the offset of the current moment, so a time on the other side of a daylight-saving
    // change is shifted by the current offset, not its own.
    return local.tm_gmtoff;
}

// The calendar day 1601-01-01 in days since 1970-01-01.
const sys_days kFileTimeEpoch = sys_days{year{1601} / January / 1};

SYSTEMTIME ticksToSystemTime(ULONGLONG ticks) {
    // Whole days go to the calendar and the remainder to the clock. For example, 1.5 days of ticks
    // (1296000000000) gives day 1 after the epoch at 12:00:00.000. c_encoding counts Sunday as 0.
    const auto days = static_cast<LONGLONG>(ticks / kTicksPerDay);
    const auto rest = static_cast<LONGLONG>(ticks % kTicksPerDay);
    const sys_days day = kFileTimeEpoch + std::chrono::days(days);
    const year_month_day date{day};
    const weekday dayOfWeek{day};
    SYSTEMTIME out{};
    out.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    out.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    out.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    out.wDayOfWeek = static_cast<WORD>(dayOfWeek.c_encoding());
    out.wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
    out.wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60) % 60);
    out.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
    out.wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
    return out;
}

} // namespace

void GetSystemTime(LPSYSTEMTIME time) {
    if (time != nullptr) {
        *time = ticksToSystemTime(nowInTicks());
    }
}

void GetLocalTime(LPSYSTEMTIME time) {
    if (time != nullptr) {
        *time = ticksToSystemTime(nowInTicks() + localOffsetSeconds() * kTicksPerSecond);
    }
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
    if (time != nullptr) {
        *time = fromQuad(nowInTicks());
    }
}

ULONGLONG GetTickCount64() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // CLOCK_BOOTTIME keeps counting while the system is suspended, and the result is in
    // milliseconds.
    return static_cast<ULONGLONG>(now.tv_sec) * 1000 +
           static_cast<ULONGLONG>(now.tv_nsec) / 1000000;
}

DWORD GetTickCount() {
    // Keeps the low 32 bits, so the count wraps to 0 every 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * kPerformanceFrequency + now.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    frequency->QuadPart = kPerformanceFrequency;
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    // Values above the largest signed 64-bit number are rejected.
    if (fileTime == nullptr || systemTime == nullptr || toQuad(*fileTime) > 0x7fffffffffffffffULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *systemTime = ticksToSystemTime(toQuad(*fileTime));
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    if (systemTime == nullptr || fileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& t = *systemTime;
    const year_month_day date{year{t.wYear}, month{t.wMonth}, day{t.wDay}};
    // date.ok() rejects days a month lacks, such as February 30, and wDayOfWeek is ignored.
    // Midnight of day 1 after the epoch gives days 1, that is 864000000000 ticks.
    if (t.wYear < 1601 || t.wYear > 30827 || !date.ok() || t.wHour > 23 || t.wMinute > 59 ||
        t.wSecond > 59 || t.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONGLONG days = (sys_days{date} - kFileTimeEpoch).count();
    const LONGLONG seconds = t.wHour * 3600LL + t.wMinute * 60LL + t.wSecond;
    *fileTime = fromQuad(static_cast<ULONGLONG>(days * kTicksPerDay + seconds * kTicksPerSecond +
                                                t.wMilliseconds * 10000LL));
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (fileTime == nullptr || localFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = fromQuad(toQuad(*fileTime) + localOffsetSeconds() * kTicksPerSecond);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (fileTime == nullptr || localFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = fromQuad(toQuad(*localFileTime) - localOffsetSeconds() * kTicksPerSecond);
    return TRUE;
}
