// The window of a windowed control: one window class for all controls of the process, whose
// procedure hands every message to the control that created the window.
#pragma once

#include "platform/user/Windowing.h"

namespace sarnet::com {

class ControlBase;

class ControlWindow {
public:
    // The class name of control windows.
    static const WCHAR* className();
    // Creates a window of `control` as a child of `parent` (or a top-level window owned by it
    // when `style` lacks WS_CHILD); its WM_NCCREATE and WM_CREATE already reach the control.
    static HWND create(ControlBase& control, HWND parent, const RECT& rect, DWORD style);

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

} // namespace sarnet::com
