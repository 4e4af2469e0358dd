/*
 * Tests waits that also watch the thread's message queue. These are MsgWaitForMultipleObjects over
 * events and input masks, and MessageQueue::waitForObjects, which must run messages sent from
 * other threads while it blocks. The Event helper owns a manual-reset event that starts
 * unsignalled and closes it on scope exit. A signal therefore persists until ResetEvent is called.
 * Each test drains the queue first, so a message left by an earlier test cannot satisfy a wait.
 */
#include "TestWindow.h"

#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Synchronization.h"
#include "platform/user/MessageQueue.h"

#include <gtest/gtest.h>
#include <thread>

using sarnet::test::TestWindow;
using namespace std::chrono_literals;

namespace {

struct Event {
    HANDLE value = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Event() { CloseHandle(value); }
};

// Dispatches rather than only removing, so posted thread messages from one case don't leak into
// the next.
void drain() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

} // namespace

TEST(MsgWait, TellsWhichSourceIsReady) {
    drain();
    Event first;
    Event second;
    const HANDLE handles[] = {first.value, second.value};
    struct Case {
        const char* name;
        bool setFirst;
        bool setSecond;
        bool post;
        DWORD mask;
        DWORD expected;
    };
    // expected follows the wait's numbering: 0 and 1 are the two handles, and WAIT_OBJECT_0 + 2,
    // one past the count, means queue input. For example, "objects before input" sets the second
    // event and posts a message, and the object wins with WAIT_OBJECT_0 + 1.
    const std::vector<Case> cases = {
        {"nothing", false, false, false, QS_ALLINPUT, WAIT_TIMEOUT},
        {"second object", false, true, false, QS_ALLINPUT, WAIT_OBJECT_0 + 1},
        {"lowest object first", true, true, true, QS_ALLINPUT, WAIT_OBJECT_0},
        {"objects before input", false, true, true, QS_ALLINPUT, WAIT_OBJECT_0 + 1},
        {"posted message", false, false, true, QS_POSTMESSAGE, WAIT_OBJECT_0 + 2},
        {"input outside the mask", false, false, true, QS_TIMER | QS_SENDMESSAGE, WAIT_TIMEOUT},
    };
    // Events are reset and the queue drained on every round, so each case sees only its own setup.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEvent(first.value);
        ResetEvent(second.value);
        if (c.setFirst)
            SetEvent(first.value);
        if (c.setSecond)
            SetEvent(second.value);
        if (c.post)
            PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
        // The 20 ms timeout keeps the WAIT_TIMEOUT cases short. The posted WM_APP counts as
        // QS_POSTMESSAGE input, so the mask QS_TIMER | QS_SENDMESSAGE leaves it unseen.
        EXPECT_EQ(MsgWaitForMultipleObjects(2, handles, FALSE, 20, c.mask), c.expected);
        drain();
    }
}

TEST(MsgWait, WakesForEventsAndMessagesFromOtherThreads) {
    drain();
    Event event;
    const DWORD self = GetCurrentThreadId();
    std::thread setter([&] {
        std::this_thread::sleep_for(30ms);
        SetEvent(event.value);
    });
    // Another thread signals the event 30 ms in; the 5000 ms timeout only bounds a failing run.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event.value, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    // Reset so that the second wait can only end through the posted message.
    ResetEvent(event.value);
    // With a count of 1, WAIT_OBJECT_0 + 1 is the index reported for queue input, here a thread
    // message posted 30 ms in.
    std::thread poster([&] {
        std::this_thread::sleep_for(30ms);
        PostThreadMessageW(self, WM_APP, 0, 0);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event.value, FALSE, 5000, QS_ALLINPUT),
              WAIT_OBJECT_0 + 1);
    poster.join();
    drain();
}

TEST(MsgWait, WakesWhenATimerComesDue) {
    drain();
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, nullptr);
    const auto start = std::chrono::steady_clock::now();
    // With no handles, only the timer's WM_TIMER can end the wait. It should do so near the 30 ms
    // interval, well under the 4 s bound checked next.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_TIMER), WAIT_OBJECT_0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    KillTimer(nullptr, timer);
}

TEST(MsgWait, BadHandlesFail) {
    SetLastError(0);
    HANDLE bogus = reinterpret_cast<HANDLE>(0x7777);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &bogus, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A null array with a nonzero count is a parameter error, distinct from the invalid-handle
    // error above.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(WaitForObjects, HandlesSentMessagesWhileWaiting) {
    // The worker needs the waiting thread's answer before it signals what that thread waits
    // for: a plain wait would never end.
    const HWND hwnd =
        TestWindow::create(nullptr, 0, [](HWND, UINT msg, WPARAM, LPARAM, bool& handled) {
            handled = msg == WM_USER;
            return LRESULT{21};
        });
    Event done;
    LRESULT answer = 0;
    std::thread worker([&] {
        answer = SendMessageW(hwnd, WM_USER, 0, 0);
        SetEvent(done.value);
    });
    // waitForObjects takes kernel objects rather than handles, so the event is resolved through
    // the handle table.
    const std::shared_ptr<sarnet::KernelObject> objects[] = {
        sarnet::HandleTable::lookup(done.value)};
    // This wait returns only after three steps: the worker's SendMessage is handled on this
    // thread, the hook answers 21, and the worker then sets the event.
    EXPECT_EQ(sarnet::MessageQueue::current()->waitForObjects(objects, false, 5000), WAIT_OBJECT_0);
    worker.join();
    EXPECT_EQ(answer, 21);
    // The manual-reset event stays signalled, so a short second wait succeeds at once. After the
    // reset, the same 10 ms wait times out.
    EXPECT_EQ(sarnet::MessageQueue::current()->waitForObjects(objects, false, 10), WAIT_OBJECT_0);
    ResetEvent(done.value);
    EXPECT_EQ(sarnet::MessageQueue::current()->waitForObjects(objects, false, 10), WAIT_TIMEOUT);
    DestroyWindow(hwnd);
}
