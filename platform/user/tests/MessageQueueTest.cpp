/*
 * Tests the thread message queue. Posted messages come out in order and can be filtered by number
 * range and by window, and WM_QUIT ends GetMessageW. Posts can wake a thread blocked in
 * GetMessageW. TranslateMessage turns key presses into WM_CHAR, and GetQueueStatus reports what is
 * waiting. drain empties whatever matches a filter and returns the message numbers, which lets
 * each case compare the whole result in one step.
 */
#include "TestWindow.h"

#include "platform/kernel/LastError.h"
#include "platform/user/Messages.h"

#include <gtest/gtest.h>
#include <thread>

using sarnet::test::TestWindow;

namespace {

// A window filter of -1 selects only messages posted to the thread with no window.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// Removes every message that passes the filter and returns their numbers in the order they came
// out.
std::vector<UINT> drain(HWND filter = nullptr, UINT low = 0, UINT high = 0) {
    std::vector<UINT> got;
    MSG msg{};
    while (PeekMessageW(&msg, filter, low, high, PM_REMOVE))
        got.push_back(msg.message);
    return got;
}

} // namespace

TEST(MessageQueue, PostedMessagesComeInOrderWithTheirParameters) {
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 11, -12));
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP + 2, 0, 0));
    // PostMessageW with no window posts to the current thread, like PostThreadMessageW.
    ASSERT_TRUE(PostMessageW(nullptr, WM_APP + 3, 0, 0));
    MSG msg{};
    // PM_NOREMOVE leaves the message in place, so the next peek removes the same WM_APP + 1.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 1));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 1));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, -12);
    EXPECT_EQ(drain(), (std::vector<UINT>{WM_APP + 2, WM_APP + 3}));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, FiltersSelectByNumberAndWindow) {
    const HWND parent = TestWindow::create();
    const HWND child = TestWindow::create(parent, WS_CHILD);
    const HWND other = TestWindow::create();
    // Removes messages left by creating the windows, so each case sees only its own four posts.
    drain();
    struct Case {
        const char* name;
        HWND filter;
        UINT low;
        UINT high;
        std::vector<UINT> expected;
    };
    const std::vector<Case> cases = {
        {"everything", nullptr, 0, 0, {WM_APP + 1, WM_APP + 2, WM_APP + 3, WM_APP + 4}},
        {"number range", nullptr, WM_APP + 2, WM_APP + 3, {WM_APP + 2, WM_APP + 3}},
        {"thread messages only", kThreadOnly, 0, 0, {WM_APP + 1}},
        {"window and its children", parent, 0, 0, {WM_APP + 2, WM_APP + 3}},
        {"child only", child, 0, 0, {WM_APP + 3}},
        {"window and range", parent, WM_APP + 3, WM_APP + 3, {WM_APP + 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 0, 0);
        PostMessageW(parent, WM_APP + 2, 0, 0);
        PostMessageW(child, WM_APP + 3, 0, 0);
        PostMessageW(other, WM_APP + 4, 0, 0);
        EXPECT_EQ(drain(c.filter, c.low, c.high), c.expected);
        // Clears whatever the filter left behind before the next case posts again.
        drain();
    }
    DestroyWindow(parent);
    DestroyWindow(other);
}

TEST(MessageQueue, QuitComesAfterPostedMessagesAndEndsGetMessage) {
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    PostQuitMessage(3);
    MSG msg{};
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    // The quit request passes any filter.
    EXPECT_EQ(GetMessageW(&msg, nullptr, WM_USER, WM_USER), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, BadArgumentsGiveErrors) {
    MSG msg{};
    const HWND gone = TestWindow::create();
    DestroyWindow(gone);
    SetLastError(0);
    // A destroyed window as filter makes GetMessageW return -1 with ERROR_INVALID_WINDOW_HANDLE. A
    // null MSG also gives -1.
    EXPECT_EQ(GetMessageW(&msg, gone, 0, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PeekMessageW(&msg, gone, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
    EXPECT_FALSE(PostMessageW(gone, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(MessageQueue, PostingToAThreadWithoutQueueFails) {
    DWORD ended = 0;
    std::thread([&] {
        MSG msg{};
        // The peek gives the thread a queue; once it ends, its id no longer has one.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        ended = GetCurrentThreadId();
    }).join();
    // The id of an ended thread, an id no thread holds here, and 0 must all fail with
    // ERROR_INVALID_THREAD_ID.
    for (DWORD id : {ended, DWORD{0x7FFFFFF0}, DWORD{0}}) {
        SetLastError(0);
        EXPECT_FALSE(PostThreadMessageA(id, WM_QUIT, 0, 0)) << id;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID)) << id;
    }
}

TEST(MessageQueue, PostFromAnotherThreadWakesGetMessage) {
    MSG msg{};
    // The peek creates this thread's queue before the poster starts, so its posts have a queue to
    // land in.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const DWORD self = GetCurrentThreadId();
    std::thread poster([&] {
        // The delay lets GetMessageW block first, so the posts must wake it. wParam then checks
        // that all 100 arrive in order.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (UINT i = 0; i < 100; ++i)
            PostThreadMessageW(self, WM_APP, i, 0);
    });
    for (UINT i = 0; i < 100; ++i) {
        ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
        EXPECT_EQ(msg.wParam, i);
    }
    poster.join();
}

TEST(MessageQueue, TranslateMessagePostsCharacters) {
    const HWND hwnd = TestWindow::create();
    drain();
    struct Case {
        WPARAM key;
        WPARAM character; // 0: none
    };
    // The unshifted 'A' key gives 'a', and digits, Enter and space give their own characters. Keys
    // with no character post nothing, yet TranslateMessage still returns TRUE.
    for (const Case c : {Case{'A', 'a'}, Case{'7', '7'}, Case{0x0D, '\r'}, Case{0x20, ' '},
                         Case{0x70 /* F1 */, 0}, Case{0x28 /* down */, 0}}) {
        const MSG key{hwnd, WM_KEYDOWN, c.key, 1, 0, {}};
        EXPECT_TRUE(TranslateMessage(&key));
        MSG msg{};
        if (c.character == 0) {
            EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << c.key;
        } else {
            ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << c.key;
            EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
            EXPECT_EQ(msg.hwnd, hwnd);
            EXPECT_EQ(msg.wParam, c.character);
        }
    }
    const MSG click{hwnd, WM_LBUTTONDOWN, 0, 0, 0, {}};
    // A message that is not a key press is not translated and returns FALSE.
    EXPECT_FALSE(TranslateMessage(&click));
    DestroyWindow(hwnd);
}

TEST(MessageQueue, QueueStatusTellsWhatIsWaiting) {
    drain();
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    // The high word of GetQueueStatus lists the kinds of message now waiting. A question about
    // timers alone returns 0 because only a posted message waits.
    EXPECT_NE(HIWORD(GetQueueStatus(QS_ALLINPUT)) & QS_POSTMESSAGE, 0);
    EXPECT_EQ(GetQueueStatus(QS_TIMER), 0u);
    drain();
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
}
