/*
 * Checks that the last error is kept per thread: a new thread sees ERROR_SUCCESS, its own
 * SetLastError leaves the main thread's value alone, and its thread id differs.
 */
#include "platform/kernel/LastError.h"

#include <gtest/gtest.h>
#include <thread>

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seenOnOther = 1234;
    DWORD otherId = 0;
    std::thread other([&] {
        seenOnOther = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
        otherId = GetCurrentThreadId();
    });
    // Joined before the captured values are read, so the other thread's writes are complete.
    other.join();
    EXPECT_EQ(seenOnOther, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_NE(otherId, GetCurrentThreadId());
}
