/*
 * Registers one window class per process on first use and creates windows whose procedure forwards
 * each message to the ControlBase given at creation. The control pointer travels as
 * CreateWindowExW's creation parameter, is stored in the window's user data on WM_NCCREATE, and is
 * cleared on WM_NCDESTROY just before that last message is forwarded.
 */
#include "platform/com/ControlWindow.h"

#include "platform/com/ControlBase.h"

#include <mutex>

namespace sarnet::com {

const WCHAR* ControlWindow::className() {
    return u"SarnetControlWindow";
}

HWND ControlWindow::create(ControlBase& control, HWND parent, const RECT& rect, DWORD style) {
    // std::call_once runs the registration exactly once, even when the first windows are created
    // on several threads at the same time.
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = &ControlWindow::procedure;
        wc.lpszClassName = className();
        RegisterClassExW(&wc);
    });
    // The size comes from the rect's edges; for example, left 10 and right 110 give a width of
    // 100. The address of control becomes lpCreateParams, which procedure reads back.
    return CreateWindowExW(0, className(), nullptr, style, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr,
                           &control);
}

LRESULT ControlWindow::procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Any message that arrives before WM_NCCREATE finds no stored control and goes to
    // DefWindowProcW.
    if (msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* control = reinterpret_cast<ControlBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!control)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    // The user data is cleared before the last message is forwarded, so any later message for this
    // HWND falls back to DefWindowProcW instead of reaching the control.
    if (msg == WM_NCDESTROY)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return control->windowProc(hwnd, msg, wParam, lParam);
}

} // namespace sarnet::com
