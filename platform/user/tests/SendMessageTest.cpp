/*
 * Tests SendMessage and SendMessageTimeout within and across threads. A send on the owner thread
 * calls the procedure directly. A send from another thread waits until the owner retrieves
 * messages or pumps inside some wait, and it ends with 0 if the owner thread or the window goes
 * away. adder builds a window whose hook answers kAdd with wParam plus lParam and records the
 * thread it ran on, so tests can confirm the procedure ran on the owner. Cross-thread tests
 * coordinate through atomics set by the sending thread, sleeps that give a send time to block, and
 * TestWindow::pumpUntil on the owner side.
 */
#include "TestWindow.h"

#include "platform/kernel/LastError.h"
#include "platform/user/MessageQueue.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using sarnet::test::TestWindow;
using namespace std::chrono_literals;

namespace {

constexpr UINT kAdd = WM_USER + 1;
// Used only by the remote window in the pumping test, whose hook stalls until the outer send has
// completed.
constexpr UINT kBlockUntilDone = WM_USER + 2;

// A window whose procedure answers kAdd with wParam + lParam and notes the thread it ran on.
HWND adder(std::atomic<DWORD>& ranOn) {
    return TestWindow::create(nullptr, 0,
                              [&ranOn](HWND, UINT msg, WPARAM w, LPARAM l, bool& handled) {
                                  handled = msg == kAdd;
                                  // Records the thread for every message, not only kAdd, so the
                                  // latest message the window received decides ranOn.
                                  ranOn = GetCurrentThreadId();
                                  return static_cast<LRESULT>(w) + l;
                              });
}

} // namespace

TEST(SendMessage, OnTheOwnerThreadCallsTheProcedureDirectly) {
    std::atomic<DWORD> ranOn = 0;
    const HWND hwnd = adder(ranOn);
    // 2 + 3 comes back as 5 without any queue being read, since this thread owns the window.
    EXPECT_EQ(SendMessageW(hwnd, kAdd, 2, 3), 5);
    EXPECT_EQ(ranOn.load(), GetCurrentThreadId());
    DestroyWindow(hwnd);
}

TEST(SendMessage, FromAnotherThreadWaitsUntilTheOwnerRetrievesMessages) {
    std::atomic<DWORD> ranOn = 0;
    const HWND hwnd = adder(ranOn);
    const DWORD owner = GetCurrentThreadId();
    std::atomic<bool> returned = false;
    LRESULT result = 0;
    std::thread sender([&] {
        result = SendMessageA(hwnd, kAdd, 40, 2);
        returned = true;
        PostThreadMessageW(owner, WM_APP, 0, 0); // lets GetMessage return
    });
    // For 100 ms this thread does not read its queue, so the sender must still be blocked.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned.load()) << "the sender must wait for the owner";
    MSG msg{};
    // GetMessage handles the pending kAdd internally and then returns the WM_APP the sender posted
    // after its answer; 40 + 2 gives 42.
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    sender.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn.load(), owner);
    DestroyWindow(hwnd);
}

// Each way the owner may wait must handle a message sent to it meanwhile.
TEST(SendMessage, IsHandledInsideEveryPumpingWait) {
    struct Pump {
        const char* name;
        std::function<void(const std::atomic<bool>& done)> wait;
    };
    // Each entry is one way this thread can block. The sender's kAdd must run inside that wait,
    // and done, set once the send returns, is what ends it.
    const std::vector<Pump> pumps = {
        {"PeekMessage",
         [](const std::atomic<bool>& done) {
             MSG msg{};
             // PM_NOREMOVE leaves posted messages in the queue, but the peek still runs pending
             // sent ones.
             while (!done)
                 PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
         }},
        {"MsgWaitForMultipleObjects then PeekMessage",
         [](const std::atomic<bool>& done) {
             MSG msg{};
             while (!done) {
                 // The sender notes its answer a moment after it was handled here.
                 const DWORD woke =
                     MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
                 // With no handles, WAIT_OBJECT_0 means a sent message arrived, and the peek then
                 // handles it. On a 20 ms timeout the loop just checks done again.
                 if (woke == WAIT_OBJECT_0)
                     PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
             }
         }},
        {"condition wait",
         [](const std::atomic<bool>& done) {
             // Blocks in the queue's own wait until done holds, bounded by 5000 ms.
             sarnet::MessageQueue::current()->waitUntil([&] { return done.load(); }, 5000);
         }},
        {"own SendMessage to another thread",
         [](const std::atomic<bool>& done) {
             // The other thread answers only once the first send has been handled here.
             std::atomic<HWND> remote = nullptr;
             // The other thread owns the remote window and pumps until done. This thread's send is
             // therefore answered only once the remote hook stops stalling.
             std::thread other([&] {
                 remote = TestWindow::create(nullptr, 0,
                                             [&](HWND, UINT msg, WPARAM, LPARAM, bool& handled) {
                                                 handled = msg == kBlockUntilDone;
                                                 // Stalls while done is false, for up to about 5000
                                                 // ms. Meanwhile the outer sender's kAdd must be
                                                 // handled inside this thread's pending SendMessageW.
                                                 for (int i = 0; handled && !done && i < 5000; ++i)
                                                     std::this_thread::sleep_for(1ms);
                                                 return LRESULT{7};
                                             });
                 TestWindow::pumpUntil([&] { return done.load(); });
                 DestroyWindow(remote);
             });
             // Spins until the other thread has created its window.
             while (remote.load() == nullptr)
                 std::this_thread::sleep_for(1ms);
             // The answer 7 comes only after done turned true, which requires kAdd to have run on
             // this thread during this very send.
             EXPECT_EQ(SendMessageW(remote, kBlockUntilDone, 0, 0), 7);
             other.join();
         }},
    };
    for (const auto& pump : pumps) {
        SCOPED_TRACE(pump.name);
        std::atomic<DWORD> ranOn = 0;
        const HWND hwnd = adder(ranOn);
        std::atomic<bool> done = false;
        LRESULT result = 0;
        std::thread sender([&] {
            // The 20 ms delay lets the pump enter its wait before the message is sent.
            std::this_thread::sleep_for(20ms);
            result = SendMessageW(hwnd, kAdd, 1, 2);
            done = true;
        });
        pump.wait(done);
        sender.join();
        EXPECT_TRUE(done.load());
        EXPECT_EQ(result, 3);
        // Whatever the pump, 1 + 2 gives 3 and the hook ran on this thread, the owner.
        EXPECT_EQ(ranOn.load(), GetCurrentThreadId());
        DestroyWindow(hwnd);
    }
}

TEST(SendMessage, TheOwnerMayCallBackIntoTheWaitingSender) {
    // The sender's own window gets a message from the owner while the sender waits.
    std::atomic<HWND> senderWindow = nullptr;
    std::atomic<DWORD> callbackRanOn = 0;
    std::atomic<DWORD> senderThread = 0;
    const HWND ownerWindow = TestWindow::create(
        nullptr, 0, [&](HWND, UINT msg, WPARAM w, LPARAM, bool& handled) -> LRESULT {
            handled = msg == kAdd;
            // While the sender waits for this answer, the owner sends back to the sender's own
            // window. 5 + 100 = 105 becomes the result of both sends.
            return handled ? SendMessageW(senderWindow, kAdd, w, 100) : 0;
        });
    std::atomic<bool> done = false;
    LRESULT result = 0;
    std::thread sender([&] {
        senderThread = GetCurrentThreadId();
        std::atomic<DWORD> ranOn = 0;
        // The sender thread creates senderWindow and so owns it. The nested send must therefore be
        // handled inside the sender's waiting SendMessageW.
        senderWindow = adder(ranOn);
        result = SendMessageW(ownerWindow, kAdd, 5, 0);
        callbackRanOn = ranOn.load();
        DestroyWindow(senderWindow);
        done = true;
    });
    // The owner pumps until the sender is through; both nested sends complete inside this pump.
    ASSERT_TRUE(TestWindow::pumpUntil([&] { return done.load(); }));
    sender.join();
    EXPECT_EQ(result, 105);
    EXPECT_EQ(callbackRanOn.load(), senderThread.load());
    DestroyWindow(ownerWindow);
}

TEST(SendMessage, SentMessagesAreHandledBeforePostedOnesAndInOrder) {
    const HWND hwnd = TestWindow::create();
    TestWindow::clearLog();
    std::thread worker([&] {
        // The worker posts, sends, then posts again. The send blocks the worker until the owner
        // handles it, so WM_APP + 3 is queued only afterwards.
        PostMessageW(hwnd, WM_APP + 1, 0, 0);
        SendMessageW(hwnd, WM_APP + 2, 0, 0);
        PostMessageW(hwnd, WM_APP + 3, 0, 0);
    });
    // Lets the first post and the send arrive before any peek.
    std::this_thread::sleep_for(50ms);
    MSG msg{};
    std::vector<UINT> retrieved;
    ASSERT_TRUE(TestWindow::pumpUntil([&] {
        // The WM_APP to WM_APP + 10 range filters posted messages only. Sent messages are handled
        // by the peek regardless and never appear in retrieved.
        while (PeekMessageW(&msg, nullptr, WM_APP, WM_APP + 10, PM_REMOVE)) {
            retrieved.push_back(msg.message);
            DispatchMessageW(&msg);
        }
        // Only the two posted messages are expected; the sent WM_APP + 2 is never returned by
        // PeekMessage.
        return retrieved.size() == 2;
    }));
    worker.join();
    EXPECT_EQ(retrieved, (std::vector<UINT>{WM_APP + 1, WM_APP + 3}));
    // The sent message ran inside the first PeekMessage, before the posted ones were dispatched.
    EXPECT_EQ(TestWindow::messagesOf(hwnd, {WM_APP + 1, WM_APP + 2, WM_APP + 3}),
              (std::vector<UINT>{WM_APP + 2, WM_APP + 1, WM_APP + 3}));
    DestroyWindow(hwnd);
}

TEST(SendMessage, ReturnsZeroWhenTheOwnerThreadEnds) {
    std::atomic<HWND> hwnd = nullptr;
    std::promise<void> release;
    std::thread owner([&] {
        std::atomic<DWORD> ranOn = 0;
        hwnd = adder(ranOn);
        // The owner holds its window but never reads messages, so the send can only end when this
        // thread ends.
        release.get_future().wait(); // never pumps
    });
    while (hwnd.load() == nullptr)
        std::this_thread::sleep_for(1ms);
    auto sent = std::async(std::launch::async, [&] { return SendMessageW(hwnd, kAdd, 1, 1); });
    // The send is still blocked after 100 ms, because the owner doesn't pump.
    EXPECT_EQ(sent.wait_for(100ms), std::future_status::timeout);
    release.set_value();
    owner.join();
    ASSERT_EQ(sent.wait_for(5s), std::future_status::ready);
    // The end of the owner thread released the blocked send with 0.
    EXPECT_EQ(sent.get(), 0);
    // The thread took its window with it.
    EXPECT_FALSE(IsWindow(hwnd));
    // A send to the destroyed handle also yields 0.
    EXPECT_EQ(SendMessageW(hwnd, kAdd, 1, 1), 0);
}

TEST(SendMessage, ReturnsZeroWhenTheWindowIsDestroyedMeanwhile) {
    std::atomic<DWORD> ranOn = 0;
    const HWND hwnd = adder(ranOn);
    auto sent = std::async(std::launch::async, [&] { return SendMessageW(hwnd, kAdd, 1, 1); });
    EXPECT_EQ(sent.wait_for(100ms), std::future_status::timeout);
    // Destroying the window on the owner thread without pumping ends the pending send with 0, and
    // kAdd never reaches the procedure.
    DestroyWindow(hwnd); // without pumping
    ASSERT_EQ(sent.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(sent.get(), 0);
    EXPECT_TRUE(TestWindow::messagesOf(hwnd, {kAdd}).empty());
}

TEST(SendMessage, TimeoutGivesUpWhenTheOwnerDoesNotPump) {
    std::atomic<DWORD> ranOn = 0;
    const HWND hwnd = adder(ranOn);
    DWORD_PTR result = 99;
    DWORD error = 0;
    BOOL ok = TRUE;
    std::thread([&] {
        // SMTO_NORMAL with a 50 ms limit; this thread doesn't pump in that time, so the call fails
        // with ERROR_TIMEOUT.
        ok = static_cast<BOOL>(SendMessageTimeoutW(hwnd, kAdd, 1, 1, SMTO_NORMAL, 50, &result));
        error = GetLastError();
    }).join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_TIMEOUT));
    // The late message is still handled, harmlessly.
    MSG msg{};
    // This peek handles the timed-out send: the log gains one kAdd, although nobody waits for its
    // answer any more.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(TestWindow::messagesOf(hwnd, {kAdd}).size(), 1u);

    std::atomic<bool> finished = false;
    DWORD_PTR late = 0;
    std::thread second([&] {
        // With 5000 ms and the owner pumping, the send succeeds; 2 + 3 gives late = 5.
        SendMessageTimeoutW(hwnd, kAdd, 2, 3, SMTO_NORMAL, 5000, &late);
        finished = true;
    });
    ASSERT_TRUE(TestWindow::pumpUntil([&] { return finished.load(); }));
    second.join();
    EXPECT_EQ(late, 5u);
    DestroyWindow(hwnd);
}

TEST(SendMessage, ToNoWindowFails) {
    SetLastError(0);
    // An unknown handle makes SendMessageW return 0. A null window makes SendMessageTimeoutW
    // return FALSE with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0x1234), kAdd, 1, 1), 0);
    DWORD_PTR result = 0;
    EXPECT_FALSE(SendMessageTimeoutW(nullptr, kAdd, 1, 1, SMTO_NORMAL, 10, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}
