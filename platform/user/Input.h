// Virtual keys, windows under a point, and simulated user input for tests and the page host:
// clicks and key presses become the mouse and keyboard messages a person's input would give,
// sent to the window under the point or to the window with the keyboard focus.
#pragma once

#include "platform/user/Windowing.h"

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70

#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

// The deepest visible window among a window's descendants at a point in the window's client
// coordinates; the window itself when no child is there, null outside the window.
SARNET_API HWND ChildWindowFromPoint(HWND parent, POINT point);

// Kinds of simulated clicks.
#define SARNET_CLICK_LEFT 0
#define SARNET_CLICK_RIGHT 1
#define SARNET_CLICK_DOUBLE 2

// A click at (x, y) in `hwnd`'s client coordinates: the cursor moves there, and the window under
// the point gets WM_LBUTTONDOWN and WM_LBUTTONUP (left), WM_RBUTTONDOWN and WM_RBUTTONUP
// (right), or a left click followed by WM_LBUTTONDBLCLK and WM_LBUTTONUP (double; a second
// WM_LBUTTONDOWN for a window whose class lacks CS_DBLCLKS). The messages are sent, so they have
// been handled when the call returns. FALSE when `hwnd` is no window, the point lies outside it
// or the kind is unknown.
SARNET_API BOOL SarnetSimulateClick(HWND hwnd, int x, int y, UINT kind);
// A key press: WM_KEYDOWN and WM_KEYUP with the virtual key, sent to the window with the
// keyboard focus when that is `hwnd` or one of its descendants, otherwise to `hwnd`.
SARNET_API BOOL SarnetSimulateKey(HWND hwnd, UINT virtualKey);
