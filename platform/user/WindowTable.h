// The process's windows by handle, and the desktop window at the root of the tree.
#pragma once

#include "platform/user/Window.h"

#include <memory>
#include <vector>

namespace sarnet {

class WindowTable {
public:
    static HWND newHandle();
    static void insert(const std::shared_ptr<Window>& window);
    // Null when the handle names no window (or a destroyed one).
    static std::shared_ptr<Window> find(HWND hwnd);
    // find() for a call that fails on a bad handle: null with ERROR_INVALID_WINDOW_HANDLE.
    static std::shared_ptr<Window> findOrFail(HWND hwnd);
    // Takes the window out of the table and out of its parent's children.
    static void remove(HWND hwnd);
    static std::shared_ptr<Window> desktop();
    static HWND desktopHandle();
    static bool isSelfOrDescendant(HWND ancestor, HWND hwnd);
    static bool hasWindowsOfClass(const WindowClass* cls);
    // A thread that ends takes its windows with it, without messages.
    static void removeWindowsOfThread(DWORD threadId);
};

} // namespace sarnet
