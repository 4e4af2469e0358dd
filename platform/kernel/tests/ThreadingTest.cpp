/*
 * Checks threads created through _beginthreadex and CreateThread: ids, exit codes, the suspended
 * state, early exit through _endthreadex, and refusal of bad handles and routines. Started is the
 * state a test shares with its worker. The worker records its id and that it ran, then blocks on
 * the go event until the test signals it. That lets the test inspect the thread while it is still
 * alive.
 */
#include "platform/kernel/Kernel.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

// The event is manual-reset and starts unsignalled, so once set it releases the worker however
// late the worker reaches its wait.
struct Started {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> seenId{0};
    std::atomic<bool> ran{false};
    ~Started() { CloseHandle(go); }
};

// Returns 42 only after go is signalled, and the tests read that value as the exit code.
unsigned waitForGo(void* argument) {
    auto* started = static_cast<Started*>(argument);
    started->seenId = GetCurrentThreadId();
    started->ran = true;
    WaitForSingleObject(started->go, INFINITE);
    return 42;
}

// The destructor sets the flag, so the test can tell whether the frame holding the guard was
// unwound.
struct Unwound {
    bool* flag;
    ~Unwound() { *flag = true; }
};

// _endthreadex is called one frame below the thread routine while a guard is alive. The flag
// becomes true only if unwinding passes through this frame.
void endDeepInside(bool* unwound) {
    Unwound guard{unwound};
    _endthreadex(7);
}

unsigned endsEarly(void* argument) {
    endDeepInside(static_cast<bool*>(argument));
    return 1; // never reached
}

// Passes the parameter through as the exit code: 99 in, 99 out.
DWORD createThreadRoutine(LPVOID argument) {
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(argument));
}

} // namespace

TEST(Threading, ThreadRunsReportsItsIdAndExitCode) {
    Started started;
    unsigned id = 0;
    const auto handle =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, waitForGo, &started, 0, &id));
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(handle), id);

    // The worker is still waiting on go, so it reports STILL_ACTIVE and a short wait times out.
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(handle, 50), static_cast<DWORD>(WAIT_TIMEOUT));

    SetEvent(started.go);
    EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(started.seenId.load(), id);
    ASSERT_TRUE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(code, 42u);
    // A finished thread stays signalled.
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(Threading, SuspendedThreadWaitsForResume) {
    Started started;
    // go is set before creation, so a running worker would finish at once. The timeout below
    // therefore shows the worker never started.
    SetEvent(started.go);
    unsigned id = 0;
    const auto handle = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 64 * 1024, waitForGo, &started, CREATE_SUSPENDED, &id));
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(handle, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(started.ran);

    // ResumeThread returns the previous suspend count: 1 for a thread created suspended, 0 once it
    // is running or finished.
    EXPECT_EQ(ResumeThread(handle), 1u);
    EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(started.ran);
    EXPECT_EQ(ResumeThread(handle), 0u);
    CloseHandle(handle);
}

TEST(Threading, EndThreadUnwindsAndSetsTheExitCode) {
    bool unwound = false;
    const auto handle =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, endsEarly, &unwound, 0, nullptr));
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(unwound);
    CloseHandle(handle);
}

TEST(Threading, CreateThreadPassesItsParameter) {
    DWORD id = 0;
    HANDLE handle =
        CreateThread(nullptr, 0, createThreadRoutine, reinterpret_cast<LPVOID>(99), 0, &id);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(id, 0u);
    ASSERT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(code, 99u);
    CloseHandle(handle);
}

TEST(Threading, BadHandlesAndArgumentsAreRefused) {
    // An arbitrary value that was never handed out as a handle.
    const HANDLE bogus = reinterpret_cast<HANDLE>(0x7777770);
    DWORD code = 0;
    SetLastError(0);
    EXPECT_FALSE(GetExitCodeThread(bogus, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(ResumeThread(bogus), static_cast<DWORD>(-1));
    EXPECT_EQ(GetThreadId(bogus), 0u);
    EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);

    // An event is a handle, but not a thread.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(GetExitCodeThread(event, &code));
    CloseHandle(event);
}

TEST(Threading, SleepWaitsAtLeastTheGivenTime) {
    const ULONGLONG before = GetTickCount64();
    Sleep(60);
    EXPECT_GE(GetTickCount64() - before, 59u);
    Sleep(0);
}
