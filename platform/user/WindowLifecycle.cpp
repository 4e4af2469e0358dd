/*
 * Creates a window from its registered class and the request, and adds it to the window table. It
 * then sends WM_NCCREATE and WM_CREATE with a CREATESTRUCT, followed by WM_SIZE, WM_MOVE, the
 * parent notification and, when asked for, ShowWindow. Destruction runs in two passes: sendDestroy
 * sends WM_DESTROY from the window down through its children. release then sends WM_NCDESTROY to
 * each child before its parent, and only afterwards takes the window out of the table and its
 * thread's queue. Since any handler may destroy the window, each step after a message checks the
 * table again.
 */
#include "platform/user/WindowLifecycle.h"

#include "platform/kernel/LastError.h"
#include "platform/user/MessageDispatcher.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/WindowTable.h"
#include "platform/user/Windowing.h"

#include <algorithm>

namespace sarnet {
namespace {

// The size for a top-level window whose width is CW_USEDEFAULT; a child gets 0 by 0 instead.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

WPARAM makeWParam(WORD low, WORD high) {
    // The event goes in the low word and the child id in the high word, kept to 32 bits: event
    // 0x0001 with id 7 gives 0x00070001.
    return static_cast<WPARAM>(MAKELONG(low, high)) & 0xFFFFFFFFu;
}

// Only a child with a parent and without WS_EX_NOPARENTNOTIFY tells its parent; lParam carries the
// child's handle.
void notifyParent(const Window::State& state, HWND hwnd, UINT event) {
    if ((state.style & WS_CHILD) == 0 || (state.exStyle & WS_EX_NOPARENTNOTIFY) != 0 ||
        state.parent == nullptr)
        return;
    MessageDispatcher::send(state.parent, WM_PARENTNOTIFY,
                            makeWParam(static_cast<WORD>(event), static_cast<WORD>(state.id)),
                            reinterpret_cast<LPARAM>(hwnd), true);
}

} // namespace

HWND WindowLifecycle::create(const Request& r) {
    const auto cls = WindowClassTable::find(r.classKey, r.instance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window::State state;
    state.proc = cls->proc;
    state.unicode = cls->unicode;
    state.style = r.style & ~static_cast<DWORD>(WS_VISIBLE); // shown once created
    state.exStyle = r.exStyle;
    state.instance = r.instance;
    // The per-window extra bytes, zeroed, as many as the class asks for.
    state.extra.assign(static_cast<std::size_t>(cls->windowExtra), 0);

    HWND parent = r.parent;
    // HWND_MESSAGE makes a message-only window with no parent at all. Any other non-null parent
    // must already be in the table.
    if (parent == HWND_MESSAGE) {
        state.messageOnly = true;
        parent = nullptr;
    } else if (parent != nullptr && !WindowTable::find(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const bool child = (r.style & WS_CHILD) != 0;
    if (child && parent == nullptr && !state.messageOnly) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // For a message-only child the parent is null here, so it gets no parent and joins no child
    // list.
    const auto parentWindow = WindowTable::find(parent);
    if (child) {
        state.parent = parent;
        state.id = reinterpret_cast<LONG_PTR>(r.menu);
    } else if (parent != WindowTable::desktopHandle()) {
        state.owner = parent;
    }

    // Only x decides the default position: an x of CW_USEDEFAULT puts the window at (0,0) whatever
    // y is.
    int x = r.x == CW_USEDEFAULT ? 0 : r.x;
    int y = r.x == CW_USEDEFAULT ? 0 : r.y;
    int width = r.width;
    int height = r.height;
    // Height takes its default together with width. A CW_USEDEFAULT height on its own is a large
    // negative int and is clamped to 0 below.
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : kDefaultWidth;
        height = child ? 0 : kDefaultHeight;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    state.rect = RECT{x, y, x + width, y + height};

    const HWND hwnd = WindowTable::newHandle();
    auto window = std::make_shared<Window>(hwnd, cls, GetCurrentThreadId(), std::move(state));
    MessageQueue::current(); // the owner thread needs its queue from now on
    WindowTable::insert(window);
    // The child is added to its parent's list only once the table holds it.
    if (child && parentWindow)
        parentWindow->with([&](Window::State& s) { s.children.push_back(hwnd); });

    CREATESTRUCTW cs{};
    cs.lpCreateParams = r.param;
    cs.hInstance = r.instance;
    cs.hMenu = r.menu;
    // The caller's parent goes through unchanged, HWND_MESSAGE included.
    cs.hwndParent = r.parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(r.style);
    cs.lpszName = static_cast<LPCWSTR>(r.windowName);
    cs.lpszClass = static_cast<LPCWSTR>(r.className);
    cs.dwExStyle = r.exStyle;
    // CREATESTRUCTA has the same layout; its strings are the caller's 8-bit ones.
    const auto csParam = reinterpret_cast<LPARAM>(&cs);

    // A refused WM_NCCREATE tears the window down with WM_NCDESTROY only, while a refused
    // WM_CREATE gets WM_DESTROY and then WM_NCDESTROY.
    if (MessageDispatcher::call(*window, WM_NCCREATE, 0, csParam, r.unicode) == 0) {
        release(hwnd);
        return nullptr;
    }
    if (MessageDispatcher::call(*window, WM_CREATE, 0, csParam, r.unicode) == -1) {
        destroy(hwnd);
        return nullptr;
    }
    if (!WindowTable::find(hwnd))
        return nullptr; // destroyed while being created
    MessageDispatcher::send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(width, height), true);
    MessageDispatcher::send(hwnd, WM_MOVE, 0, MAKELONG(x, y), true);
    notifyParent(window->snapshot(), hwnd, WM_CREATE);
    // WS_VISIBLE was held back at creation; ShowWindow sets it now, sends WM_SHOWWINDOW and
    // requests paint.
    if ((r.style & WS_VISIBLE) != 0 && WindowTable::find(hwnd))
        ShowWindow(hwnd, SW_SHOW);
    return WindowTable::find(hwnd) ? hwnd : nullptr;
}

// Only the owner thread may destroy a window. A repeated or nested call on a window already being
// destroyed returns true and sends nothing.
bool WindowLifecycle::destroy(HWND hwnd) {
    const auto window = WindowTable::find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (window->threadId() != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const bool already = window->with([](Window::State& s) {
        const bool was = s.destroying;
        s.destroying = true;
        return was;
    });
    if (already)
        return true;
    const auto state = window->snapshot();
    notifyParent(state, hwnd, WM_DESTROY);
    // Visibility is cleared before WM_DESTROY, so IsWindowVisible reads FALSE inside the handlers.
    window->with([](Window::State& s) { s.style &= ~static_cast<DWORD>(WS_VISIBLE); });
    // WM_DESTROY goes to the window and then down to its children; WM_NCDESTROY comes back up
    // once the children are gone.
    sendDestroy(hwnd);
    release(hwnd);
    return true;
}

// Each window is flagged as destroying before its own WM_DESTROY, so a destroy call on it from
// then on returns at once.
void WindowLifecycle::sendDestroy(HWND hwnd) {
    const auto window = WindowTable::find(hwnd);
    if (!window)
        return;
    window->with([](Window::State& s) { s.destroying = true; });
    MessageDispatcher::send(hwnd, WM_DESTROY, 0, 0, true);
    const auto children = window->with([](Window::State& s) { return s.children; });
    for (HWND child : children)
        sendDestroy(child);
}

// Children go first, each before its parent. The window stays in the table during its own
// WM_NCDESTROY and is removed afterwards, along with its parent link and its queue's record.
void WindowLifecycle::release(HWND hwnd) {
    const auto window = WindowTable::find(hwnd);
    if (!window)
        return;
    // The list is copied because remove erases each child from it while the loop runs.
    const auto children = window->with([](Window::State& s) { return s.children; });
    for (HWND child : children)
        release(child);
    MessageDispatcher::send(hwnd, WM_NCDESTROY, 0, 0, true);
    WindowTable::remove(hwnd);
    if (auto queue = MessageQueue::find(window->threadId()))
        queue->forgetWindow(hwnd);
}

} // namespace sarnet
