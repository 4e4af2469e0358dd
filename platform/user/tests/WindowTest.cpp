/*
 * Checks the emulated window manager through the plain Win32 calls: creation and destruction
 * messages, which thread may destroy a window or replace its procedure, parents and owners,
 * per-window data, geometry, visibility, focus, text conversion, class registration and screen
 * metrics. The TestWindow helper supplies the window class, an optional hook that sees each
 * message first, and a message log shared by all windows. Tests empty that log with clearLog just
 * before the calls they check, then filter it with messagesOf to one window and a set of messages.
 * Each test destroys the windows it made, mostly by destroying a top window and letting its
 * children go with it.
 */
#include "TestWindow.h"

#include "platform/kernel/LastError.h"

#include <gtest/gtest.h>
#include <thread>

using sarnet::test::TestWindow;

TEST(Window, CreationSendsItsMessagesWithTheCreateStruct) {
    int marker = 0;
    CREATESTRUCTW seen{};
    bool visibleDuringCreate = true;
    TestWindow::clearLog();
    // The hook must be in place before CreateWindowExW because WM_CREATE is sent during that call.
    // Setting handled to false leaves every message to the class's normal handling, so the hook
    // only copies the create struct and notes whether the window was visible at that moment.
    TestWindow::setHook(nullptr, [&](HWND hwnd, UINT msg, WPARAM, LPARAM l, bool& handled) {
        handled = false;
        if (msg == WM_CREATE) {
            seen = *reinterpret_cast<CREATESTRUCTW*>(l);
            visibleDuringCreate = IsWindowVisible(hwnd) != FALSE;
        }
        return LRESULT{0};
    });
    const HWND hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, TestWindow::className(), u"title",
                                      WS_OVERLAPPED | WS_VISIBLE, 10, 20, 300, 200, nullptr,
                                      nullptr, nullptr, &marker);
    // The hook is cleared as soon as creation returns, so later messages, including those from the
    // closing DestroyWindow, never touch the captured locals.
    TestWindow::setHook(nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // WM_SHOWWINDOW comes after WM_CREATE, and WS_VISIBLE has not yet taken effect inside
    // WM_CREATE; the window reads as hidden there and visible once the call has returned.
    EXPECT_EQ(
        TestWindow::messagesOf(hwnd, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}),
        (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    EXPECT_EQ(seen.lpCreateParams, &marker);
    EXPECT_EQ(seen.x, 10);
    EXPECT_EQ(seen.cy, 200);
    EXPECT_EQ(seen.dwExStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(std::u16string(seen.lpszName), u"title");
    EXPECT_FALSE(visibleDuringCreate);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    WCHAR title[16] = {};
    // The return value is 5, the length of "title" without its terminator.
    EXPECT_EQ(GetWindowTextW(hwnd, title, 16), 5);
    EXPECT_EQ(std::u16string(title), u"title");
    DestroyWindow(hwnd);
}

TEST(Window, RefusedCreationGivesNoWindow) {
    // Runs twice, refusing creation once at WM_NCCREATE and once at WM_CREATE.
    for (const UINT refuse : {UINT{WM_NCCREATE}, UINT{WM_CREATE}}) {
        TestWindow::clearLog();
        HWND created = nullptr;
        const HWND hwnd = TestWindow::create(
            nullptr, 0, [&](HWND h, UINT msg, WPARAM, LPARAM, bool& handled) -> LRESULT {
                created = h;
                // Only the refused message is marked handled, and it returns that message's
                // refusal value: FALSE for WM_NCCREATE, -1 for WM_CREATE. Every other message
                // takes its normal handling, so creation gets as far as the refused step.
                handled = msg == refuse;
                return msg == WM_NCCREATE ? FALSE : -1;
            });
        EXPECT_EQ(hwnd, nullptr);
        EXPECT_FALSE(IsWindow(created));
        // created holds the last handle the procedure saw. The log outlives the failed window, so
        // it can still show that the window's teardown ended with WM_NCDESTROY.
        const auto messages = TestWindow::messagesOf(created, {WM_DESTROY, WM_NCDESTROY});
        EXPECT_EQ(messages.back(), static_cast<UINT>(WM_NCDESTROY)) << refuse;
    }
}

TEST(Window, DestroyGoesDownWithDestroyAndBackUpWithNcDestroy) {
    const HWND parent = TestWindow::create();
    const HWND first = TestWindow::create(parent, WS_CHILD);
    const HWND grandchild = TestWindow::create(first, WS_CHILD);
    const HWND second = TestWindow::create(parent, WS_CHILD);
    TestWindow::clearLog();
    // A single call on the top window takes down the whole tree below it.
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& r : TestWindow::log()) {
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY)
            order.emplace_back(r.hwnd, r.message);
    }
    // WM_DESTROY runs top-down: the parent first, then the first child's whole subtree, then the
    // second child. WM_NCDESTROY runs bottom-up, so each window gets it only after all its
    // children have.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {parent, WM_DESTROY},   {first, WM_DESTROY},        {grandchild, WM_DESTROY},
        {second, WM_DESTROY},   {grandchild, WM_NCDESTROY}, {first, WM_NCDESTROY},
        {second, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND hwnd : {parent, first, grandchild, second})
        EXPECT_FALSE(IsWindow(hwnd));
    // Destroying a handle that is already gone fails and sets ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Window, OnlyTheOwnerThreadDestroysIt) {
    const HWND hwnd = TestWindow::create();
    BOOL destroyed = TRUE;
    DWORD error = 0;
    // The window was made on the test's thread, so this thread's DestroyWindow fails with
    // ERROR_ACCESS_DENIED and the window stays alive.
    std::thread([&] {
        destroyed = DestroyWindow(hwnd);
        error = GetLastError();
    }).join();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(hwnd));
    // The desktop window refuses destruction even from the test's own thread.
    EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
    DestroyWindow(hwnd);
}

TEST(Window, BadCreationArgumentsGiveErrors) {
    struct Case {
        const char* name;
        const WCHAR* cls;
        DWORD style;
        HWND parent;
        DWORD error;
    };
    // This handle was valid once and is now destroyed; it serves as the parent in the "destroyed
    // parent" case.
    const HWND gone = TestWindow::create();
    DestroyWindow(gone);
    const std::vector<Case> cases = {
        {"unknown class", u"NoSuchClass", 0, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
        {"child without parent", TestWindow::className(), WS_CHILD, nullptr,
         ERROR_TLW_WITH_WSCHILD},
        {"destroyed parent", TestWindow::className(), WS_CHILD, gone, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const auto& c : cases) {
        // The error is reset before each case, so the check only sees an error set by the failed
        // call itself.
        SetLastError(0);
        EXPECT_EQ(CreateWindowExW(0, c.cls, nullptr, c.style, 0, 0, 1, 1, c.parent, nullptr,
                                  nullptr, nullptr),
                  nullptr)
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
}

TEST(Window, ParentsOwnersAndMessageOnlyWindows) {
    const HWND owner = TestWindow::create();
    const HWND child = TestWindow::create(owner, WS_CHILD);
    // For a popup, GetParent returns the owner even though IsChild is false. An overlapped window
    // given the same owner reports no parent, and neither does a message-only window.
    const HWND popup = TestWindow::create(owner, WS_POPUP);
    const HWND overlapped = TestWindow::create(owner, WS_OVERLAPPED);
    const HWND desktopChild = TestWindow::create(GetDesktopWindow(), WS_CHILD);
    const HWND messageOnly = TestWindow::create(HWND_MESSAGE, 0);
    ASSERT_NE(messageOnly, nullptr);
    EXPECT_EQ(GetParent(child), owner);
    EXPECT_EQ(GetParent(popup), owner);
    EXPECT_EQ(GetParent(overlapped), nullptr);
    EXPECT_EQ(GetParent(desktopChild), GetDesktopWindow());
    EXPECT_EQ(GetParent(messageOnly), nullptr);
    EXPECT_TRUE(IsChild(owner, child));
    EXPECT_FALSE(IsChild(owner, popup));
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(child, &process), GetCurrentThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());
    // A message-only window takes messages like any other.
    EXPECT_TRUE(PostMessageW(messageOnly, WM_APP, 0, 0));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, messageOnly, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    // child is left out of this loop because destroying owner also destroys it, as the next check
    // shows.
    for (HWND hwnd : {owner, popup, overlapped, desktopChild, messageOnly})
        DestroyWindow(hwnd);
    EXPECT_FALSE(IsWindow(child));
}

TEST(Window, WindowDataIsKeptByIndex) {
    const HWND parent = TestWindow::create();
    // The menu argument of a WS_CHILD window is taken as its control id, 77, which GWLP_ID,
    // GetDlgCtrlID and GetDlgItem then report.
    const HWND hwnd =
        CreateWindowExW(WS_EX_TOPMOST, TestWindow::className(), nullptr, WS_CHILD | WS_CLIPSIBLINGS,
                        0, 0, 5, 5, parent, reinterpret_cast<HMENU>(77), nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE), static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS));
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_EXSTYLE), static_cast<LONG>(WS_EX_TOPMOST));
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_ID), 77);
    EXPECT_EQ(GetDlgCtrlID(hwnd), 77);
    EXPECT_EQ(GetDlgItem(parent, 77), hwnd);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(parent));
    struct Case {
        int index;
        LONG_PTR value;
    };
    // The test class has 16 extra bytes.
    for (const Case c : {Case{GWLP_USERDATA, 0x123456789}, Case{0, -5}, Case{8, 42}}) {
        EXPECT_EQ(SetWindowLongPtrW(hwnd, c.index, c.value), 0) << c.index;
        EXPECT_EQ(GetWindowLongPtrA(hwnd, c.index), c.value) << c.index;
    }
    // A 4-byte LONG fits at index 12 (bytes 12 to 15), even though a pointer-sized value placed
    // there would not.
    EXPECT_EQ(SetWindowLongW(hwnd, 12, 9), 0);
    EXPECT_EQ(GetWindowLongW(hwnd, 12), 9);
    // A pointer-sized read at 9 would end past byte 16, and 16 and 100 start past the end. Each
    // read gives 0 and sets ERROR_INVALID_INDEX.
    for (const int bad : {9, 16, 100}) {
        SetLastError(0);
        EXPECT_EQ(GetWindowLongPtrW(hwnd, bad), 0) << bad;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << bad;
    }
    DestroyWindow(parent);
}

TEST(Window, StyleChangesAreAnnounced) {
    const HWND hwnd = TestWindow::create(nullptr, WS_OVERLAPPED);
    // The hook applies to this window only. It marks WM_STYLECHANGING handled and adds WS_BORDER
    // to the proposed style before that style is stored.
    TestWindow::setHook(hwnd, [](HWND, UINT msg, WPARAM, LPARAM l, bool& handled) {
        handled = msg == WM_STYLECHANGING;
        if (handled)
            reinterpret_cast<STYLESTRUCT*>(l)->styleNew |= WS_BORDER; // a procedure may amend
        return LRESULT{0};
    });
    TestWindow::clearLog();
    // The call returns the old style, which is 0 because WS_OVERLAPPED is zero. The stored style
    // is the requested WS_TABSTOP plus the WS_BORDER the hook added.
    EXPECT_EQ(SetWindowLongW(hwnd, GWL_STYLE, WS_TABSTOP), 0);
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE), static_cast<LONG>(WS_TABSTOP | WS_BORDER));
    EXPECT_EQ(TestWindow::messagesOf(hwnd, {WM_STYLECHANGING, WM_STYLECHANGED}),
              (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    DestroyWindow(hwnd);
}

namespace {
// Holds the procedure that was in place before subclassProc; subclassProc forwards every message
// to it.
WNDPROC g_previous = nullptr;
LRESULT subclassProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER)
        return 1000 + CallWindowProcW(g_previous, hwnd, msg, w, l);
    return CallWindowProcW(g_previous, hwnd, msg, w, l);
}
} // namespace

TEST(Window, ProcedureCanBeReplaced) {
    const HWND hwnd =
        TestWindow::create(nullptr, 0, [](HWND, UINT msg, WPARAM, LPARAM, bool& handled) {
            handled = msg == WM_USER;
            return LRESULT{1};
        });
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)));
    // SetWindowLongPtrW returns the procedure it replaced, which is the class procedure
    // TestWindow::procedure.
    EXPECT_EQ(g_previous, &TestWindow::procedure);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 1001);
    LONG_PTR replaced = 1;
    // A replacement from a thread that does not own the window fails and returns 0.
    std::thread([&] {
        replaced = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc));
    }).join();
    EXPECT_EQ(replaced, 0) << "only the owner thread replaces the procedure";
    DestroyWindow(hwnd);
}

TEST(Window, GeometryIsRelativeToTheParent) {
    const HWND parent = CreateWindowExW(0, TestWindow::className(), nullptr, WS_POPUP, 100, 50, 400,
                                        300, nullptr, nullptr, nullptr, nullptr);
    const HWND child = CreateWindowExW(0, TestWindow::className(), nullptr, WS_CHILD, 10, 20, 30,
                                       40, parent, nullptr, nullptr, nullptr);
    // The parent is at (100,50) and the child at (10,20) inside it, 30 by 40. The child's screen
    // rect is therefore (110,70)-(140,110), and its client rect equals its size because it has no
    // border.
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(child, &rect));
    EXPECT_EQ(rect.left, 110);
    EXPECT_EQ(rect.top, 70);
    EXPECT_EQ(rect.right, 140);
    EXPECT_EQ(rect.bottom, 110);
    ASSERT_TRUE(GetClientRect(child, &rect));
    EXPECT_EQ(rect.right, 30);
    EXPECT_EQ(rect.bottom, 40);
    POINT point{1, 2};
    // Point (1,2) in the child's client area is (111,72) on screen. Mapped into the parent's
    // client space, x becomes 111-100 = 11.
    ClientToScreen(child, &point);
    EXPECT_EQ(point.x, 111);
    EXPECT_EQ(point.y, 72);
    ScreenToClient(parent, &point);
    EXPECT_EQ(point.x, 11);

    struct Case {
        const char* name;
        UINT flags;
        RECT expected; // client size in right/bottom, position in left/top (parent-relative)
        std::vector<UINT> messages;
    };
    const std::vector<Case> cases = {
        {"move and size", SWP_NOZORDER, {1, 2, 50, 60}, {WM_MOVE, WM_SIZE}},
        {"move only", SWP_NOSIZE, {1, 2, 30, 40}, {WM_MOVE}},
        {"size only", SWP_NOMOVE, {10, 20, 50, 60}, {WM_SIZE}},
        {"neither", SWP_NOMOVE | SWP_NOSIZE, {10, 20, 30, 40}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first resets the child to (10,20), 30 by 40, so every case starts from the
        // same geometry. The log is emptied only after that reset, so the compared messages come
        // from the second SetWindowPos alone.
        SetWindowPos(child, nullptr, 10, 20, 30, 40, SWP_NOZORDER);
        TestWindow::clearLog();
        ASSERT_TRUE(SetWindowPos(child, nullptr, 1, 2, 50, 60, c.flags));
        EXPECT_EQ(TestWindow::messagesOf(child, {WM_MOVE, WM_SIZE}), c.messages);
        GetWindowRect(child, &rect);
        // Subtracting the parent's origin (100,50) turns the screen position back into a
        // parent-relative one.
        EXPECT_EQ(rect.left - 100, c.expected.left);
        EXPECT_EQ(rect.top - 50, c.expected.top);
        GetClientRect(child, &rect);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
    }
    ASSERT_TRUE(MoveWindow(child, 0, 0, 7, 8, TRUE));
    GetClientRect(child, &rect);
    EXPECT_EQ(rect.right, 7);
    DestroyWindow(parent);
}

TEST(Window, VisibilityFollowsTheParent) {
    const HWND parent = TestWindow::create();
    const HWND child = TestWindow::create(parent, WS_CHILD | WS_VISIBLE);
    // The child carries WS_VISIBLE but is not visible while its parent is hidden.
    EXPECT_FALSE(IsWindowVisible(child));
    // ShowWindow returns whether the window was visible before the call: FALSE the first time,
    // TRUE the second.
    EXPECT_FALSE(ShowWindow(parent, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(parent, SW_SHOW));
    TestWindow::clearLog();
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_EQ(TestWindow::messagesOf(child, {WM_SHOWWINDOW}), (std::vector<UINT>{WM_SHOWWINDOW}));
    EXPECT_FALSE(IsWindowVisible(child));
    // The child is already hidden, so ShowWindow returns FALSE, and its style no longer has
    // WS_VISIBLE.
    EXPECT_FALSE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
    DestroyWindow(parent);
}

TEST(Window, FocusMovesWithItsMessages) {
    const HWND first = TestWindow::create();
    const HWND second = TestWindow::create();
    EXPECT_EQ(SetFocus(first), nullptr);
    EXPECT_EQ(GetFocus(), first);
    TestWindow::clearLog();
    // SetFocus returns the window that had focus before. In the messages that follow, WM_KILLFOCUS
    // to the old window carries the new one in wParam, and WM_SETFOCUS to the new window carries
    // the old one.
    EXPECT_EQ(SetFocus(second), first);
    const auto log = TestWindow::log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].hwnd, first);
    EXPECT_EQ(log[0].message, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(log[0].wParam, reinterpret_cast<WPARAM>(second));
    EXPECT_EQ(log[1].hwnd, second);
    EXPECT_EQ(log[1].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(log[1].wParam, reinterpret_cast<WPARAM>(first));
    HWND seenOnOther = first;
    // A thread that owns no windows gets null from GetFocus.
    std::thread([&] { seenOnOther = GetFocus(); }).join();
    EXPECT_EQ(seenOnOther, nullptr) << "focus belongs to the thread's own windows";
    DestroyWindow(second);
    // Destroying the window that has focus leaves no focus at all.
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(first);
}

TEST(Window, TextIsConvertedBetweenCharacterSets) {
    // An 8-bit window procedure and a UTF-16 one, each read and written through both calls.
    TestWindow::className(); // registers the UTF-16 class
    const HWND ansi = CreateWindowExA(0, TestWindow::ansiClassName(), "caf\xE9 \x80", 0, 0, 0, 1, 1,
                                      nullptr, nullptr, nullptr, nullptr);
    // This window is made with the 8-bit call but names the UTF-16 class registered just above.
    // IsWindowUnicode follows the class, not the call used to create the window.
    const HWND wide = CreateWindowExA(0, "SarnetTestWindow", "caf\xE9 \x80", 0, 0, 0, 1, 1, nullptr,
                                      nullptr, nullptr, nullptr);
    ASSERT_NE(ansi, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_FALSE(IsWindowUnicode(ansi));
    EXPECT_TRUE(IsWindowUnicode(wide));
    for (HWND hwnd : {ansi, wide}) {
        WCHAR w[32] = {};
        char a[32] = {};
        // Both windows give the same six characters through either call, so the text is converted
        // at each crossing whichever call set it.
        EXPECT_EQ(GetWindowTextW(hwnd, w, 32), 6);
        EXPECT_EQ(std::u16string(w), u"caf\u00E9 \u20AC");
        EXPECT_EQ(GetWindowTextA(hwnd, a, 32), 6);
        EXPECT_EQ(std::string(a), "caf\xE9 \x80");
        EXPECT_EQ(GetWindowTextLengthW(hwnd), 6);
        ASSERT_TRUE(SetWindowTextW(hwnd, u"\u0160\u4E2D"));
        // The second character set here has no 8-bit form in this conversion; the 8-bit read holds
        // '?' in its place and returns 2.
        EXPECT_EQ(GetWindowTextA(hwnd, a, 32), 2);
        EXPECT_EQ(std::string(a), "\x8A?");
        // A short buffer gets what fits and a terminator.
        ASSERT_TRUE(SetWindowTextA(hwnd, "abcdef"));
        // A buffer of 4 takes three characters and a terminator. The return value counts the
        // characters copied, not the terminator.
        EXPECT_EQ(GetWindowTextW(hwnd, w, 4), 3);
        EXPECT_EQ(std::u16string(w), u"abc");
        EXPECT_EQ(GetWindowTextA(hwnd, a, 3), 2);
        EXPECT_EQ(std::string(a), "ab");
    }
    char name[64] = {};
    // 16 is the length of the class name without its terminator.
    EXPECT_EQ(GetClassNameA(wide, name, 64), 16);
    EXPECT_EQ(std::string(name), "SarnetTestWindow");
    DestroyWindow(ansi);
    DestroyWindow(wide);
}

namespace {
LRESULT plainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    return DefWindowProcA(hwnd, msg, w, l);
}
} // namespace

TEST(Window, ClassesAreRegisteredOnceAndRemovedWhenUnused) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = "SarnetRegistrationTest";
    const ATOM atom = RegisterClassExA(&wc);
    ASSERT_NE(atom, 0);
    SetLastError(0);
    // A second registration under the same name fails with ERROR_CLASS_ALREADY_EXISTS.
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    // Names compare without case; an atom names the class as well.
    const HWND hwnd = CreateWindowExW(0, u"sarnetREGISTRATIONtest", nullptr, 0, 0, 0, 1, 1, nullptr,
                                      nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    const HWND byAtom = CreateWindowExA(0, MAKEINTATOM(atom), nullptr, 0, 0, 0, 1, 1, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(byAtom, nullptr);
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetClassInfoExA(nullptr, "SarnetRegistrationTest", &info));
    EXPECT_EQ(info.lpfnWndProc, &plainProc);
    // Unregistering fails while windows of the class still exist. Once both are destroyed it
    // succeeds, and a further attempt fails because the class is gone.
    EXPECT_FALSE(UnregisterClassA("SarnetRegistrationTest", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(hwnd);
    DestroyWindow(byAtom);
    EXPECT_TRUE(UnregisterClassA("SarnetRegistrationTest", nullptr));
    EXPECT_FALSE(UnregisterClassA("SarnetRegistrationTest", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    // A zero cbSize makes registration fail with ERROR_INVALID_PARAMETER.
    wc.cbSize = 0;
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Window, ContextMenuRequestsGoUpToTheParent) {
    const HWND parent = TestWindow::create();
    const HWND child = TestWindow::create(parent, WS_CHILD);
    TestWindow::clearLog();
    // WM_CONTEXTMENU is sent only to the child, yet the parent's log shows it too.
    SendMessageW(child, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(child), MAKELONG(3, 4));
    EXPECT_EQ(TestWindow::messagesOf(parent, {WM_CONTEXTMENU}),
              (std::vector<UINT>{WM_CONTEXTMENU}));
    DestroyWindow(parent);
}

TEST(Screen, MetricsCursorAndDoubleClickTime) {
    struct Case {
        int index;
        int expected;
    };
    // Index 12345 is not a metric, so GetSystemMetrics returns 0 for it.
    for (const Case c :
         {Case{SM_CXSCREEN, 1280}, Case{SM_CYSCREEN, 1024}, Case{SM_CXSMICON, 16},
          Case{SM_CYSMICON, 16}, Case{SM_CXICON, 32}, Case{SM_CMONITORS, 1}, Case{12345, 0}})
        EXPECT_EQ(GetSystemMetrics(c.index), c.expected) << c.index;
    // Overrides the screen size. Cursor positions are clamped inside the new screen: x 5000
    // becomes 799 (width minus one) and y -3 becomes 0.
    SarnetSetScreenSize(800, 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    ASSERT_TRUE(SetCursorPos(5000, -3));
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, 799);
    EXPECT_EQ(at.y, 0);
    // A size of 0 by 0 removes the override, so the metrics return to the default 1280 by 1024.
    SarnetSetScreenSize(0, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    SetDoubleClickTime(250);
    EXPECT_EQ(GetDoubleClickTime(), 250u);
    // Setting 0 restores the default of 500.
    SetDoubleClickTime(0);
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}
