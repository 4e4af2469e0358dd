/*
 * Tests the platform's Win32 synchronization calls: events with manual and auto reset, and single
 * or multiple waits with time-outs and bad arguments. It also covers mutex ownership, critical
 * sections, interlocked operations, and sarnet::WaitSet waiting on kernel objects with an extra
 * wake source. Helper threads exercise cross-thread behaviour, and short sleeps give waiters time
 * to block before a signal arrives. The Handle wrapper closes each created handle when it leaves
 * scope.
 */
#include "platform/kernel/Event.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/WaitSet.h"
#include "platform/kernel/Waiter.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Closes its handle at scope end, skipping null. Each copy would close the same handle, so it is
// only used in place.
struct Handle {
    HANDLE value;
    explicit Handle(HANDLE h) : value(h) {}
    ~Handle() {
        if (value != nullptr) {
            CloseHandle(value);
        }
    }
    // The implicit conversion lets a Handle go straight into the wait and event calls.
    operator HANDLE() const { return value; }
};

} // namespace

TEST(Events, ResetModesDecideHowManyWaitsASignalReleases) {
    struct Case {
        BOOL manual;
        BOOL initial;
        DWORD firstWait;
        DWORD secondWait;
    };
    // A manual-reset event stays signalled across waits. A successful wait consumes an auto-reset
    // event, so the second wait times out.
    const Case cases[] = {
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
        Handle event(CreateEventA(nullptr, c.manual, c.initial, nullptr));
        ASSERT_NE(event.value, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.firstWait);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);

        // In every mode, SetEvent lets one wait succeed and ResetEvent clears the event again.
        ASSERT_TRUE(SetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        ASSERT_TRUE(ResetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
}

TEST(Events, AutoResetReleasesOneWaiterPerSignal) {
    Handle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, 5000) == WAIT_OBJECT_0) {
                ++released;
            }
        });
    }
    const auto waitFor = [&](int count) {
        for (int i = 0; i < 500 && released.load() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    // Gives all three threads time to block, so each SetEvent meets a waiter instead of leaving
    // the event set.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int signal = 1; signal <= 3; ++signal) {
        SetEvent(event);
        waitFor(signal);
        // The extra 50 ms lets a second, wrongly released waiter show up before the count is
        // checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(released.load(), signal);
    }
    for (auto& t : waiters) {
        t.join();
    }
    // Setting an event that is already set does not count twice.
    SetEvent(event);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The event held a single set state, and one wait consumed it.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Events, NamedEventIsSharedWithinTheProcess) {
    Handle first(CreateEventA(nullptr, TRUE, FALSE, "SarnetTestEvent"));
    // A new name reports ERROR_SUCCESS; a taken name reports ERROR_ALREADY_EXISTS and returns a
    // distinct handle to the same event.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    Handle second(CreateEventA(nullptr, TRUE, FALSE, "SarnetTestEvent"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(first.value, second.value);
    SetEvent(first);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
}

TEST(Waits, TimeOutIsHonouredAndASignalEndsAnInfiniteWait) {
    Handle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 120), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(115));

    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SetEvent(event);
    });
    // INFINITE blocks until the setter signals about 50 ms later.
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST(Waits, AnyReturnsTheLowestSignalledIndex) {
    Handle a(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Handle b(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Handle c(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const HANDLE handles[] = {a, b, c};
    // With bWaitAll FALSE the result is WAIT_OBJECT_0 plus the lowest signalled index: c alone
    // gives 2, then b and c give 1.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(c);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
}

TEST(Waits, AllTakesNothingUntilEveryObjectIsSignalled) {
    Handle autoEvent(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    Handle manual(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const HANDLE handles[] = {autoEvent, manual};
    // Wait-all succeeds only when every object is signalled at once; the manual event is not, so
    // the wait times out.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    // The auto-reset event was not consumed by the failed wait.
    SetEvent(manual);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), WAIT_OBJECT_0);
    // Now it was.
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Waits, BadArgumentsFail) {
    Handle event(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    const HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    // One handle repeated past the limit. The count, not the contents, makes the call fail, and
    // the same array at exactly the limit succeeds below.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, event.value);
    struct Case {
        const char* what;
        DWORD count;
        const HANDLE* handles;
        DWORD error;
    };
    const HANDLE withClosed[] = {event.value, closed};
    const HANDLE withNull[] = {nullptr};
    // A zero or oversized count and a null array give ERROR_INVALID_PARAMETER; a closed or null
    // entry gives ERROR_INVALID_HANDLE.
    const Case cases[] = {
        {"no handles", 0, many.data(), ERROR_INVALID_PARAMETER},
        {"too many", MAXIMUM_WAIT_OBJECTS + 1, many.data(), ERROR_INVALID_PARAMETER},
        {"null array", 1, nullptr, ERROR_INVALID_PARAMETER},
        {"closed handle", 2, withClosed, ERROR_INVALID_HANDLE},
        {"null handle", 1, withNull, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, FALSE, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A single signalled manual event repeated MAXIMUM_WAIT_OBJECTS times satisfies a wait-all.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), TRUE, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_FALSE(ResetEvent(nullptr));
}

TEST(Waits, AnExtraWakeSourceEndsTheWait) {
    // The shape of a message-pumping wait: objects plus a source that wakes the waiter.
    auto event = std::make_shared<sarnet::Event>(true, false);
    const std::shared_ptr<sarnet::KernelObject> objects[] = {event};
    sarnet::Waiter waiter;
    std::atomic<bool> input{false};
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        input = true;
        waiter.wake();
    });
    // The event is never set, so only the predicate can end this wait. wake() makes the waiter
    // check it again, and a true result returns 1, the index after the single event.
    EXPECT_EQ(sarnet::WaitSet::wait(objects, false, 5000, waiter, [&] { return input.load(); }),
              1u);
    poster.join();
    // A time-out of 0 with a false predicate yields kTimeout.
    EXPECT_EQ(sarnet::WaitSet::wait(objects, false, 0, waiter, [] { return false; }),
              sarnet::WaitSet::kTimeout);
    event->set();
    // When the event is signalled and the predicate is also true, the event wins with index 0.
    EXPECT_EQ(sarnet::WaitSet::wait(objects, false, 0, waiter, [] { return true; }), 0u);
}

TEST(Mutexes, OwnerMayReenterOthersWait) {
    // Created already owned by this thread; the wait below re-enters it, so it is held twice.
    Handle mutex(CreateMutexA(nullptr, TRUE, nullptr));
    ASSERT_NE(mutex.value, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // recursion

    DWORD otherResult = 0;
    BOOL otherRelease = TRUE;
    DWORD otherError = 0;
    // A thread that does not own the mutex can neither release it, which gives ERROR_NOT_OWNER,
    // nor take it within 50 ms.
    std::thread other([&] {
        otherRelease = ReleaseMutex(mutex);
        otherError = GetLastError();
        otherResult = WaitForSingleObject(mutex, 50);
    });
    other.join();
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(otherResult, static_cast<DWORD>(WAIT_TIMEOUT));

    // Two releases match the create and the re-entry; a third fails because nothing is held.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    // Once fully released, another thread takes it well within the 1000 ms allowed.
    std::thread taker([&] {
        otherResult = WaitForSingleObject(mutex, 1000);
        ReleaseMutex(mutex);
    });
    taker.join();
    EXPECT_EQ(otherResult, WAIT_OBJECT_0);
}

TEST(CriticalSections, AreRecursiveAndExclusive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // TryEnter by the owner succeeds and adds a second hold.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    BOOL otherTook = TRUE;
    std::thread([&] { otherTook = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherTook);

    LeaveCriticalSection(&section);
    std::thread([&] { otherTook = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherTook); // still held once

    // The second leave frees the section, so the other thread takes it and leaves again, and
    // DeleteCriticalSection runs on a free section.
    LeaveCriticalSection(&section);
    std::thread([&] {
        otherTook = TryEnterCriticalSection(&section);
        if (otherTook) {
            LeaveCriticalSection(&section);
        }
    }).join();
    EXPECT_TRUE(otherTook);
    DeleteCriticalSection(&section);
}

TEST(CriticalSections, ProtectACounterUnderContention) {
    CRITICAL_SECTION section;
    // Four threads each add 20000, so 80000 shows that no increment was lost.
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&section);
}

TEST(Interlocked, OperationsReturnWhatThePlatformReturns) {
    LONG volatile value = 5;
    // Increment and Decrement return the new value; Exchange, CompareExchange and ExchangeAdd
    // return the old one.
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9); // no match: unchanged
    EXPECT_EQ(value, 9);
    // Comparand 9 matches, so 1 is stored and the old 9 is returned.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 1);
    EXPECT_EQ(value, 11);

    LONG volatile shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                InterlockedIncrement(&shared);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Four threads times 10000 atomic increments.
    EXPECT_EQ(shared, 40000);
}
