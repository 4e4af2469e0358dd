/*
 * Exercises the platform's paint and timer emulation through its Win32 calls. Each test makes a
 * test window, empties the thread's queue, causes invalidation or starts timers, then checks which
 * messages come out and in what order. The local drain helper both records and dispatches every
 * pending message, so WM_PAINT reaches the default procedure and timer procedures run. numbers
 * reduces a drain to message ids for compact comparison. Paint tests also read the TestWindow log
 * to see what reached the procedure directly rather than through the queue.
 */
#include "TestWindow.h"

#include "platform/kernel/LastError.h"

#include <gtest/gtest.h>
#include <thread>

using sarnet::test::TestWindow;
using namespace std::chrono_literals;

namespace {

// Dispatching each removed message is what lets the default procedure validate a painted window
// and what lets timer procedures run.
std::vector<MSG> drain() {
    std::vector<MSG> got;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        got.push_back(msg);
        DispatchMessageW(&msg);
    }
    return got;
}

std::vector<UINT> numbers(const std::vector<MSG>& messages) {
    std::vector<UINT> out;
    for (const auto& m : messages)
        out.push_back(m.message);
    return out;
}

} // namespace

TEST(Paint, InvalidationGivesOneLatePaint) {
    const HWND hwnd = TestWindow::create(nullptr, WS_VISIBLE);
    // Empties the queue first so that messages left over from creation don't enter the sequence
    // checked below.
    drain();
    InvalidateRect(hwnd, nullptr, TRUE);
    const RECT part{1, 2, 3, 4};
    // The small rectangle lies inside the whole-client region already pending, so the update
    // rectangle stays the full client area.
    InvalidateRect(hwnd, &part, FALSE);
    PostMessageW(hwnd, WM_APP, 0, 0);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    // TestWindow::create makes the window 100 wide at x 0, so a whole-client update rectangle ends
    // at right 100. The {1,2,3,4} rectangle did not shrink it.
    EXPECT_EQ(update.right, 100);
    // Posted messages come first; WM_PAINT once; the default procedure validates.
    EXPECT_EQ(numbers(drain()), (std::vector<UINT>{WM_APP, WM_PAINT}));
    // Once the dispatched WM_PAINT reached DefWindowProc, nothing is left invalid.
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
    // The two invalidations produced no second WM_PAINT.
    EXPECT_TRUE(drain().empty());
    DestroyWindow(hwnd);
}

TEST(Paint, HiddenWindowsArePaintedWhenShown) {
    const HWND hwnd = TestWindow::create();
    drain();
    InvalidateRect(hwnd, nullptr, TRUE);
    // A hidden window's invalid region yields no WM_PAINT while the window stays hidden.
    EXPECT_TRUE(drain().empty());
    // Showing the window makes the pending region paintable, which gives exactly one WM_PAINT.
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_EQ(numbers(drain()), (std::vector<UINT>{WM_PAINT}));
    DestroyWindow(hwnd);
}

TEST(Paint, UpdateWindowPaintsAtOnceOnlyWhenNeeded) {
    const HWND hwnd = TestWindow::create(nullptr, WS_VISIBLE);
    drain();
    TestWindow::clearLog();
    // With nothing invalid, UpdateWindow must not call the procedure at all.
    UpdateWindow(hwnd);
    EXPECT_TRUE(TestWindow::messagesOf(hwnd, {WM_PAINT}).empty());
    // RDW_UPDATENOW paints synchronously, so the log holds one WM_PAINT before any queue is read,
    // and the queue has none left afterwards.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(TestWindow::messagesOf(hwnd, {WM_PAINT}).size(), 1u);
    EXPECT_TRUE(drain().empty());
    // A procedure that ignores WM_PAINT is not asked again and again.
    TestWindow::setHook(hwnd, [](HWND, UINT msg, WPARAM, LPARAM, bool& handled) {
        // Claims WM_PAINT without validating, so the region stays invalid after the procedure
        // returns.
        handled = msg == WM_PAINT;
        return LRESULT{0};
    });
    InvalidateRect(hwnd, nullptr, FALSE);
    // Only one WM_PAINT comes out of this drain, even though the region was never validated.
    EXPECT_EQ(numbers(drain()), (std::vector<UINT>{WM_PAINT}));
    DestroyWindow(hwnd);
}

TEST(Timer, WindowTimerTicksUntilKilled) {
    const HWND hwnd = TestWindow::create();
    drain();
    // With a window given, SetTimer returns the caller's id, here 7.
    ASSERT_EQ(SetTimer(hwnd, 7, 20, nullptr), 7u);
    MSG msg{};
    for (int i = 0; i < 3; ++i) {
        // GetMessage blocks until each 20 ms interval elapses, so the three ticks take roughly 60
        // ms.
        ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
        EXPECT_EQ(msg.hwnd, hwnd);
        EXPECT_EQ(msg.wParam, 7u);
    }
    EXPECT_TRUE(KillTimer(hwnd, 7));
    // Waits more than two intervals after KillTimer, so any leftover tick would show up in the
    // peek.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    // Killing the same id a second time fails, because the timer no longer exists.
    EXPECT_FALSE(KillTimer(hwnd, 7));
    DestroyWindow(hwnd);
}

TEST(Timer, PostedMessagesComeBeforeADueTimer) {
    const HWND hwnd = TestWindow::create();
    drain();
    SetTimer(hwnd, 1, 10, nullptr);
    // After 30 ms the 10 ms timer is already due, yet the message posted next must still be
    // retrieved first.
    std::this_thread::sleep_for(30ms);
    PostMessageW(hwnd, WM_APP, 0, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    // Retrieved, the timer starts its next interval.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(hwnd);
    // The window's timers went with it.
    std::this_thread::sleep_for(30ms);
    // Checked again after 30 ms, which is three of the timer's intervals.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

namespace {
// Ids seen by onTick, in dispatch order; the test clears the list before use.
std::vector<UINT_PTR> g_ticks;
void CALLBACK onTick(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
    // Thread timers reach the procedure with a null window and WM_TIMER; any other call is
    // ignored.
    if (hwnd == nullptr && msg == WM_TIMER)
        g_ticks.push_back(id);
}
} // namespace

TEST(Timer, ThreadTimerCallsItsProcedureWhenDispatched) {
    g_ticks.clear();
    // A null window with id 0 asks for a fresh id on each call, so the two timers must differ.
    const UINT_PTR first = SetTimer(nullptr, 0, 10, onTick);
    const UINT_PTR second = SetTimer(nullptr, 0, 10, onTick);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    // pumpUntil dispatches the WM_TIMER messages, and that dispatch is what calls onTick.
    // Requiring two ticks of each timer shows that both repeat.
    ASSERT_TRUE(TestWindow::pumpUntil([&] {
        return std::count(g_ticks.begin(), g_ticks.end(), first) >= 2 &&
               std::count(g_ticks.begin(), g_ticks.end(), second) >= 2;
    }));
    EXPECT_TRUE(KillTimer(nullptr, first));
    EXPECT_TRUE(KillTimer(nullptr, second));
}

TEST(Timer, ForAnInvalidWindowFails) {
    const HWND hwnd = TestWindow::create();
    DestroyWindow(hwnd);
    // Cleared first, so the check below proves that SetTimer set the error itself.
    SetLastError(0);
    EXPECT_EQ(SetTimer(hwnd, 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}
