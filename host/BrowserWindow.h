// The browser's windows: the top-level frame (the window the browser object reports) and the
// page's view inside it, where controls are placed. The frame also carries work that other
// threads hand to the page's thread.
#pragma once

#include "platform/base/Types.h"

#include <functional>

namespace sarnet::host {

class BrowserWindow {
public:
    // The frame covers the screen; the page view is `view` in the frame.
    explicit BrowserWindow(const RECT& view);
    ~BrowserWindow();
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    bool valid() const { return m_frame && m_view; }
    HWND frame() const { return m_frame; }
    HWND view() const { return m_view; }
    // The view's client area, where a control goes.
    RECT controlRect() const;

    // Runs `work` on the page's thread: at once on it, otherwise when the page's thread
    // pumps its messages, waiting at most `timeoutMs`. False when it did not run in time.
    bool runOnPageThread(std::function<void()> work, UINT timeoutMs) const;

private:
    HWND m_frame = nullptr;
    HWND m_view = nullptr;
    DWORD m_thread = 0;
};

} // namespace sarnet::host
