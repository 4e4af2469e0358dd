// Windows under a point and simulated mouse and keyboard input.
#include "platform/user/Input.h"

#include "platform/kernel/LastError.h"
#include "platform/user/WindowTable.h"

using sarnet::Window;
using sarnet::WindowTable;

namespace {

// Bounds the descent so a cyclic or very deep child chain cannot loop forever; the window reached
// at that depth is returned.
constexpr int kMaxDepth = 256;

bool inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The deepest visible descendant of `hwnd` at `point` (in `hwnd`'s client coordinates), the
// point turned into that window's client coordinates.
HWND deepestAt(HWND hwnd, POINT& point) {
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const auto window = WindowTable::find(hwnd);
        // A handle no longer in the table ends the descent with that handle.
        if (!window)
            return hwnd;
        // The lambda returns the child list by value, so the walk below uses a copy rather than
        // the live list.
        const auto children = window->with([](Window::State& s) { return s.children; });
        HWND hit = nullptr;
        RECT hitRect{};
        // Later children lie above earlier ones.
        for (auto it = children.rbegin(); it != children.rend() && hit == nullptr; ++it) {
            const auto child = WindowTable::find(*it);
            if (!child)
                continue;
            const auto [style, rect] =
                child->with([](Window::State& s) { return std::pair(s.style, s.rect); });
            // Child rectangles are in the parent's client coordinates, and the right and bottom
            // edges count as outside.
            if ((style & WS_VISIBLE) != 0 && inside(rect, point)) {
                hit = *it;
                hitRect = rect;
            }
        }
        if (hit == nullptr)
            return hwnd;
        // Point (50, 40) over a child whose rect starts at (10, 20) becomes (40, 20) for the next
        // level.
        point.x -= hitRect.left;
        point.y -= hitRect.top;
        hwnd = hit;
    }
    return hwnd;
}

bool hasDoubleClicks(HWND hwnd) {
    const auto window = WindowTable::find(hwnd);
    return window && window->windowClass() && (window->windowClass()->style & CS_DBLCLKS) != 0;
}

void sendButton(HWND hwnd, UINT msg, WPARAM keys, POINT p) {
    SendMessageW(hwnd, msg, keys, MAKELPARAM(p.x, p.y));
}

} // namespace

HWND ChildWindowFromPoint(HWND parent, POINT point) {
    RECT client{};
    // A point outside the parent's client area yields null before any child is looked at.
    if (!GetClientRect(parent, &client) || !inside(client, point))
        return nullptr;
    return deepestAt(parent, point);
}

BOOL SarnetSimulateClick(HWND hwnd, int x, int y, UINT kind) {
    RECT client{};
    if (!GetClientRect(hwnd, &client)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    POINT point{x, y};
    // kind is unsigned, so any value above SARNET_CLICK_DOUBLE, a negative int passed in included,
    // is rejected.
    if (!inside(client, point) || kind > SARNET_CLICK_DOUBLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINT screen = point;
    ClientToScreen(hwnd, &screen);
    SetCursorPos(screen.x, screen.y);
    // deepestAt also turns point into the target's client coordinates, which the messages carry.
    const HWND target = deepestAt(hwnd, point);
    if (kind == SARNET_CLICK_RIGHT) {
        sendButton(target, WM_RBUTTONDOWN, MK_RBUTTON, point);
        // Button-up messages carry no key flags because the button is no longer held.
        sendButton(target, WM_RBUTTONUP, 0, point);
        return TRUE;
    }
    sendButton(target, WM_LBUTTONDOWN, MK_LBUTTON, point);
    sendButton(target, WM_LBUTTONUP, 0, point);
    if (kind == SARNET_CLICK_DOUBLE) {
        sendButton(target, hasDoubleClicks(target) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON,
                   point);
        sendButton(target, WM_LBUTTONUP, 0, point);
    }
    return TRUE;
}

BOOL SarnetSimulateKey(HWND hwnd, UINT virtualKey) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const HWND focus = GetFocus();
    // A focus outside hwnd's subtree is ignored so the keys never go outside the window the caller
    // named.
    const HWND target = focus != nullptr && (focus == hwnd || IsChild(hwnd, focus)) ? focus : hwnd;
    SendMessageW(target, WM_KEYDOWN, virtualKey, 1);
    // Following the keyboard message format: repeat count 1 in the low word, with the
    // previous-state and transition bits set for a release.
    SendMessageW(target, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
    return TRUE;
}
