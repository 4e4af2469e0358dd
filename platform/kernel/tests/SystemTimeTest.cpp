/*
 * Checks the time layer against exact values. Calendar dates must convert to file times and back
 * with their weekdays computed, and impossible dates must be refused with ERROR_INVALID_PARAMETER.
 * The wall clock, local offset and calendar getters must agree with the C library, and the tick
 * and performance counters must advance across a sleep. quad joins a FILETIME's two halves so that
 * values compare as one number.
 */
#include "platform/kernel/Kernel.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

ULONGLONG quad(const FILETIME& t) {
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

} // namespace

TEST(SystemTime, CalendarAndFileTimesConvertBothWays) {
    struct Case {
        SYSTEMTIME time; // wDayOfWeek holds the expected weekday
        ULONGLONG fileTime;
    };
    // Rows are year, month, weekday, day, hour, minute, second, millisecond. The 1601 row is file
    // time 0, and the 1970 row is the offset used below to turn file times into Unix seconds. The
    // weekday is ignored on input, but the reverse conversion must compute it.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ULL},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ULL},
        {{2026, 12, 4, 31, 23, 59, 59, 999}, 134432351999990000ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.wYear);
        FILETIME fileTime{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &fileTime));
        EXPECT_EQ(quad(fileTime), c.fileTime);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&fileTime, &back));
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.time.wDayOfWeek);
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wMinute, c.time.wMinute);
        EXPECT_EQ(back.wSecond, c.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    }
}

TEST(SystemTime, InvalidCalendarTimesAreRefused) {
    // Each row breaks one rule: February 29 in a non-leap year, month 13, month 0, hour 24, minute
    // 60, 1000 milliseconds, and a year before 1601.
    const SYSTEMTIME bad[] = {
        {2001, 2, 0, 29, 0, 0, 0, 0},  {2001, 13, 0, 1, 0, 0, 0, 0}, {2001, 0, 0, 1, 0, 0, 0, 0},
        {2001, 1, 0, 1, 24, 0, 0, 0},  {2001, 1, 0, 1, 0, 60, 0, 0}, {2001, 1, 0, 1, 0, 0, 0, 1000},
        {1600, 12, 0, 31, 0, 0, 0, 0},
    };
    for (const auto& time : bad) {
        FILETIME out{};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&time, &out));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // A high word of 0x80000000 puts the value at or above 2^63, which the reverse conversion
    // refuses.
    const FILETIME tooLarge{0, 0x80000000u};
    SYSTEMTIME out{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &out));
}

TEST(SystemTime, ClocksAgreeWithTheSystemClock) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto unixSeconds = static_cast<LONGLONG>(std::time(nullptr));
    // File times count 100-nanosecond units since 1601. Subtracting the 1970 offset and dividing
    // by ten million gives Unix seconds, and the 2-second window allows for the two separate
    // reads.
    const auto fromFileTime =
        static_cast<LONGLONG>((quad(now) - 116444736000000000ULL) / 10000000ULL);
    EXPECT_LE(std::llabs(fromFileTime - unixSeconds), 2);

    // Local time differs from UTC by the zone's current offset.
    FILETIME local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&now, &local));
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_gmtoff is seconds east of UTC, so multiplying by ten million gives the expected file time
    // difference.
    EXPECT_EQ(static_cast<LONGLONG>(quad(local) - quad(now)), tm.tm_gmtoff * 10000000LL);
    FILETIME back{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(quad(back), quad(now));

    SYSTEMTIME system{};
    GetSystemTime(&system);
    EXPECT_GE(system.wYear, 2024);
    SYSTEMTIME localTime{};
    GetLocalTime(&localTime);
    EXPECT_GE(localTime.wYear, 2024);
}

TEST(SystemTime, TickAndPerformanceCountersAdvance) {
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_GT(frequency.QuadPart, 0);
    LARGE_INTEGER before{};
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    const DWORD ticks = GetTickCount();
    Sleep(30);
    LARGE_INTEGER after{};
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    // Counts divided by frequency give seconds, and the factor 1000 gives milliseconds. The bound
    // of 29 leaves room for rounding of the 30 ms sleep.
    EXPECT_GE((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 29);
    // Unsigned subtraction stays correct even if the tick count wrapped between the two reads.
    EXPECT_GE(GetTickCount() - ticks, 29u);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}
