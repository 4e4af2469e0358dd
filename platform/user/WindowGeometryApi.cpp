// Position, size, visibility, focus and painting requests of windows.
#include "platform/user/Windowing.h"

#include "platform/kernel/LastError.h"
#include "platform/user/MessageDispatcher.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/WindowTable.h"

#include <algorithm>

using sarnet::MessageDispatcher;
using sarnet::MessageQueue;
using sarnet::Window;
using sarnet::WindowTable;

namespace {

// Screen position of the window's top-left corner.
POINT origin(HWND hwnd) {
    // Adds each window's rect left and top while walking up through its parents. The walk stops at
    // a window owned by no thread, at a window with no parent, or after 256 steps. Example: a
    // child at (10,20) inside a top-level window at (100,50) yields (110,70).
    POINT at{0, 0};
    for (int depth = 0; depth < 256; ++depth) {
        const auto window = WindowTable::find(hwnd);
        // A handle that no longer resolves ends the walk with the sum so far. A window with thread
        // id 0, such as the desktop, adds nothing.
        if (!window || window->threadId() == 0)
            break;
        const auto [rect, parent] =
            window->with([](Window::State& s) { return std::pair(s.rect, s.parent); });
        at.x += rect.left;
        at.y += rect.top;
        if (parent == nullptr)
            break;
        hwnd = parent;
    }
    return at;
}

// Marks the window as needing paint and grows its update rectangle; a null rect means the whole
// client area. The owning thread's queue is told only while the window and all its parents are
// visible.
void requestPaint(const std::shared_ptr<Window>& window, const RECT* rect) {
    // Visibility is read before the state callback, because IsWindowVisible walks this window and
    // its parents through their own with() calls.
    const bool visible = IsWindowVisible(window->handle()) != FALSE;
    window->with([&](Window::State& s) {
        const RECT client{0, 0, s.rect.right - s.rect.left, s.rect.bottom - s.rect.top};
        const RECT area = rect != nullptr ? *rect : client;
        // The update area is the bounding box of every request since the last validation:
        // {0,0,10,10} followed by {5,5,20,30} gives {0,0,20,30}.
        if (!s.needsPaint) {
            s.update = area;
        } else {
            s.update.left = std::min(s.update.left, area.left);
            s.update.top = std::min(s.update.top, area.top);
            s.update.right = std::max(s.update.right, area.right);
            s.update.bottom = std::max(s.update.bottom, area.bottom);
        }
        s.needsPaint = true;
    });
    // A hidden window keeps needsPaint set; the requestPaint call that ShowWindow makes is what
    // then reaches the queue.
    if (!visible)
        return; // painted when it is shown
    if (auto queue = MessageQueue::find(window->threadId()))
        queue->setNeedsPaint(window->handle(), true);
}

// Clears the pending update and tells the owner thread's queue, if it still has one, that nothing
// needs paint.
void validate(const std::shared_ptr<Window>& window) {
    window->with([](Window::State& s) {
        s.needsPaint = false;
        s.update = RECT{};
    });
    if (auto queue = MessageQueue::find(window->threadId()))
        queue->setNeedsPaint(window->handle(), false);
}

// Bounds are inclusive, so a rectangle covers itself.
bool covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// MAKELONG keeps the low 16 bits of each value, and the DWORD step zero-extends into a 64-bit
// LPARAM: x = -1, y = 2 gives 0x0002FFFF.
LPARAM pointParam(LONG x, LONG y) {
    return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(x, y)));
}

} // namespace

// Any command other than SW_HIDE shows the window, and the result is the previous WS_VISIBLE bit.
// Windows owned by no thread are refused without setting an error.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window || window->threadId() == 0)
        return FALSE;
    const bool show = cmdShow != SW_HIDE;
    const bool wasVisible =
        window->with([](Window::State& s) { return (s.style & WS_VISIBLE) != 0; });
    // WM_SHOWWINDOW goes out only on a change, and before the style bit flips, so the procedure
    // still sees the old visibility.
    if (show != wasVisible) {
        MessageDispatcher::send(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0, true);
        window->with([&](Window::State& s) {
            if (show)
                s.style |= WS_VISIBLE;
            else
                s.style &= ~static_cast<DWORD>(WS_VISIBLE);
        });
        if (show)
            requestPaint(window, nullptr);
    }
    return wasVisible ? TRUE : FALSE;
}

// A window counts as visible only when it and every parent up to one with no parent carry
// WS_VISIBLE. An unknown handle anywhere in the chain, or more than 256 levels, gives FALSE.
BOOL IsWindowVisible(HWND hwnd) {
    for (int depth = 0; depth < 256; ++depth) {
        const auto window = WindowTable::find(hwnd);
        if (!window)
            return FALSE;
        const auto [style, parent] =
            window->with([](Window::State& s) { return std::pair(s.style, s.parent); });
        if ((style & WS_VISIBLE) == 0)
            return FALSE;
        if (parent == nullptr)
            return TRUE;
        hwnd = parent;
    }
    return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window || window->threadId() == 0)
        return FALSE;
    // The result is nonzero when the window was disabled before the call.
    const bool wasDisabled = window->with([&](Window::State& s) {
        const bool was = (s.style & WS_DISABLED) != 0;
        if (enable)
            s.style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            s.style |= WS_DISABLED;
        return was;
    });
    // WM_ENABLE is sent only when the disabled state actually changed.
    if (wasDisabled != !enable)
        MessageDispatcher::send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0, true);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    const auto window = WindowTable::findOrFail(hwnd);
    return window && window->with([](Window::State& s) { return (s.style & WS_DISABLED) == 0; })
               ? TRUE
               : FALSE;
}

// The new rectangle is stored before any message is sent, so handlers that read it see the new
// values. Windows owned by no thread fail with ERROR_ACCESS_DENIED.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return FALSE;
    if (window->threadId() == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const auto [before, after] = window->with([&](Window::State& s) {
        const RECT old = s.rect;
        RECT next = old;
        // A move keeps the size: old {10,10,110,60} moved to (20,30) becomes {20,30,120,80}.
        if ((flags & SWP_NOMOVE) == 0) {
            next.right = x + (old.right - old.left);
            next.bottom = y + (old.bottom - old.top);
            next.left = x;
            next.top = y;
        }
        // The size is measured from the top-left as it now stands, and a negative cx or cy becomes
        // 0.
        if ((flags & SWP_NOSIZE) == 0) {
            next.right = next.left + std::max(cx, 0);
            next.bottom = next.top + std::max(cy, 0);
        }
        s.rect = next;
        return std::pair(old, next);
    });
    const bool moved = before.left != after.left || before.top != after.top;
    const bool sized = before.right - before.left != after.right - after.left ||
                       before.bottom - before.top != after.bottom - after.top;
    // With both flags set, the hide runs last and wins.
    if ((flags & SWP_SHOWWINDOW) != 0)
        ShowWindow(hwnd, SW_SHOWNA);
    if ((flags & SWP_HIDEWINDOW) != 0)
        ShowWindow(hwnd, SW_HIDE);
    // These are the stored coordinates, which for a child are relative to its parent.
    if (moved)
        MessageDispatcher::send(hwnd, WM_MOVE, 0, pointParam(after.left, after.top), true);
    if (sized)
        MessageDispatcher::send(hwnd, WM_SIZE, SIZE_RESTORED,
                                pointParam(after.right - after.left, after.bottom - after.top),
                                true);
    // Only a real move or resize asks for paint, and SWP_NOREDRAW suppresses even that.
    if ((moved || sized) && (flags & SWP_NOREDRAW) == 0)
        requestPaint(window, nullptr);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // A repaint of FALSE maps to SWP_NOREDRAW, so the move leaves no paint request.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The stored size is placed at the screen origin summed over the parent chain.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return FALSE;
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT own = window->with([](Window::State& s) { return s.rect; });
    const POINT at = origin(hwnd);
    *rect = RECT{at.x, at.y, at.x + (own.right - own.left), at.y + (own.bottom - own.top)};
    return TRUE;
}

// The client area is the whole window: the stored size at (0,0), with no frame taken off.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return FALSE;
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT own = window->with([](Window::State& s) { return s.rect; });
    *rect = RECT{0, 0, own.right - own.left, own.bottom - own.top};
    return TRUE;
}

// Client and window origins coincide here, so the offset is the window's screen origin. A null
// point fails without setting an error.
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    if (!WindowTable::findOrFail(hwnd) || point == nullptr)
        return FALSE;
    const POINT at = origin(hwnd);
    point->x += at.x;
    point->y += at.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    if (!WindowTable::findOrFail(hwnd) || point == nullptr)
        return FALSE;
    const POINT at = origin(hwnd);
    point->x -= at.x;
    point->y -= at.y;
    return TRUE;
}

// Focus is kept in the calling thread's queue; a focused handle whose window is gone reads as
// null.
HWND GetFocus() {
    const HWND focus = MessageQueue::current()->focus();
    return focus != nullptr && WindowTable::find(focus) ? focus : nullptr;
}

HWND SetFocus(HWND hwnd) {
    const auto queue = MessageQueue::current();
    const HWND old = GetFocus();
    if (hwnd != nullptr) {
        const auto window = WindowTable::findOrFail(hwnd);
        if (!window)
            return nullptr;
        // Only a window owned by the calling thread can take focus, while a null hwnd clears
        // focus.
        if (window->threadId() != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    if (hwnd == old)
        return old;
    // Focus is stored before WM_KILLFOCUS is sent, so the old window's handler already sees the
    // new focus.
    queue->setFocus(hwnd);
    if (old != nullptr)
        MessageDispatcher::send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0, true);
    // The WM_KILLFOCUS handler may move focus elsewhere, so WM_SETFOCUS goes out only if focus is
    // still on hwnd.
    if (hwnd != nullptr && queue->focus() == hwnd)
        MessageDispatcher::send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0, true);
    return old;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == nullptr)
        return TRUE; // the whole screen: nothing of ours to repaint on its own
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return FALSE;
    // Windows owned by no thread, such as the desktop, accept the call but record nothing.
    if (window->threadId() != 0)
        requestPaint(window, rect);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    if (hwnd == nullptr)
        return TRUE;
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return FALSE;
    const RECT update = window->with([](Window::State& s) { return s.update; });
    // Nothing is subtracted: a rectangle that covers only part of the update area leaves all of it
    // pending.
    if (rect == nullptr || covers(*rect, update))
        validate(window);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return FALSE;
    const auto [needed, update] =
        window->with([](Window::State& s) { return std::pair(s.needsPaint, s.update); });
    // With nothing to paint, the rectangle is zeroed and the result is FALSE.
    if (rect != nullptr)
        *rect = needed ? update : RECT{};
    return needed ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return FALSE;
    const bool needed = window->with([](Window::State& s) { return s.needsPaint; });
    // WM_PAINT is sent at once, only while paint is pending and the window is visible up its
    // chain. Its handler may destroy the window, hence the lookup before validating.
    if (needed && IsWindowVisible(hwnd)) {
        MessageDispatcher::send(hwnd, WM_PAINT, 0, 0, true);
        // A procedure that paints without validating would otherwise be asked forever.
        if (WindowTable::find(hwnd))
            validate(window);
    }
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* update, void* region, UINT flags) {
    if (hwnd == nullptr)
        return TRUE;
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return FALSE;
    // Invalidation runs before validation, so with both flags the window ends validated when
    // update is null or covers the area.
    if ((flags & RDW_INVALIDATE) != 0)
        InvalidateRect(hwnd, update, (flags & RDW_ERASE) != 0);
    if ((flags & RDW_VALIDATE) != 0)
        ValidateRect(hwnd, update);
    // Children get the same flags minus RDW_UPDATENOW, so the whole tree is invalidated before any
    // painting starts. Each child is invalidated whole rather than by update.
    if ((flags & RDW_ALLCHILDREN) != 0) {
        // The child list is copied out of the state, so messages sent during the loop cannot
        // change what it walks.
        const auto children = window->with([](Window::State& s) { return s.children; });
        for (HWND child : children)
            RedrawWindow(child, nullptr, nullptr, flags & ~static_cast<UINT>(RDW_UPDATENOW));
    }
    // The painting pass goes parent first, then each child's subtree in list order.
    if ((flags & RDW_UPDATENOW) != 0) {
        UpdateWindow(hwnd);
        if ((flags & RDW_ALLCHILDREN) != 0) {
            const auto children = window->with([](Window::State& s) { return s.children; });
            for (HWND child : children)
                RedrawWindow(child, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
    }
    return TRUE;
}
