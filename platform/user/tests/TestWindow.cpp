/*
 * Implements the test window class. Both procedures funnel into handle, which logs each message
 * with its thread under a shared mutex, then asks the window's hook and falls back to the default
 * procedure. The log and the hook map live in one function-local static, so every thread sees the
 * same state. create installs a hook under the null key before CreateWindowExW, so it also covers
 * creation messages, and moves it to the real handle afterwards. Each class name registers lazily
 * on its first request.
 */
#include "TestWindow.h"

#include "platform/kernel/LastError.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace sarnet::test {
namespace {

// One instance serves all threads. The mutex guards both the log and the hooks, since procedures
// run on whichever thread owns a window.
struct Shared {
    std::mutex mutex;
    std::vector<Received> log;
    std::map<HWND, TestWindow::Hook> hooks;
};

Shared& shared() {
    static Shared instance;
    return instance;
}

LRESULT handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode) {
    // The hook is copied out under the lock and called after release. A hook may therefore send
    // messages, create windows or call setHook without blocking on the non-recursive mutex.
    TestWindow::Hook hook;
    {
        auto& s = shared();
        std::lock_guard lock(s.mutex);
        s.log.push_back(Received{hwnd, msg, wParam, lParam, GetCurrentThreadId()});
        // A window's own hook takes precedence. Failing that, the pending creation hook under null
        // applies, covering messages that arrive before create knows the handle.
        if (const auto it = s.hooks.find(hwnd); it != s.hooks.end())
            hook = it->second;
        else if (const auto creating = s.hooks.find(nullptr); creating != s.hooks.end())
            hook = creating->second;
    }
    if (hook) {
        // handled starts true, so a hook that leaves it alone keeps its own answer.
        bool handled = true;
        const LRESULT result = hook(hwnd, msg, wParam, lParam, handled);
        if (handled)
            return result;
    }
    // Uses the W or A default procedure to match the class the message came through.
    return unicode ? DefWindowProcW(hwnd, msg, wParam, lParam)
                   : DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

LRESULT TestWindow::procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return handle(hwnd, msg, wParam, lParam, true);
}

LRESULT TestWindow::ansiProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return handle(hwnd, msg, wParam, lParam, false);
}

const WCHAR* TestWindow::className() {
    // Registered once per process on the first call, even across threads; a failed registration is
    // not retried.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = procedure;
        wc.cbWndExtra = 16;
        wc.lpszClassName = u"SarnetTestWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    // Returns the name whether or not registration succeeded.
    return u"SarnetTestWindow";
}

const char* TestWindow::ansiClassName() {
    static const bool registered = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ansiProcedure;
        wc.lpszClassName = "SarnetAnsiTestWindow";
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
    return "SarnetAnsiTestWindow";
}

HWND TestWindow::create(HWND parent, DWORD style, Hook hook) {
    // The hook must be in place for WM_NCCREATE already, before the handle is known; a
    // creation hook is keyed by null and moved to the window on its first message.
    if (hook) {
        std::lock_guard lock(shared().mutex);
        shared().hooks[nullptr] = hook;
    }
    const HWND hwnd = CreateWindowExW(0, className(), u"test", style, 0, 0, 100, 50, parent,
                                      nullptr, nullptr, nullptr);
    // Locked again only after CreateWindowExW, because creation messages pass through handle,
    // which takes the same mutex.
    std::lock_guard lock(shared().mutex);
    auto& hooks = shared().hooks;
    if (const auto it = hooks.find(nullptr); it != hooks.end()) {
        // If creation failed, the hook is dropped rather than left under null, where it would
        // catch the next window's messages.
        if (hwnd != nullptr)
            hooks[hwnd] = it->second;
        hooks.erase(nullptr);
    }
    return hwnd;
}

bool TestWindow::pumpUntil(const std::function<bool()>& done, int milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    MSG msg{};
    // done is checked before the deadline, so a condition that already holds returns true even
    // with 0 ms.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Dispatches everything pending, then sleeps 1 ms so the loop doesn't spin.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void TestWindow::setHook(HWND hwnd, Hook hook) {
    std::lock_guard lock(shared().mutex);
    shared().hooks[hwnd] = std::move(hook);
}

// Returns a copy, so callers scan it without holding the lock.
std::vector<Received> TestWindow::log() {
    std::lock_guard lock(shared().mutex);
    return shared().log;
}

std::vector<UINT> TestWindow::messagesOf(HWND hwnd, std::initializer_list<UINT> only) {
    std::vector<UINT> out;
    for (const auto& r : log()) {
        // An empty only list matches every message of the window.
        if (r.hwnd == hwnd &&
            (only.size() == 0 || std::find(only.begin(), only.end(), r.message) != only.end()))
            out.push_back(r.message);
    }
    return out;
}

void TestWindow::clearLog() {
    std::lock_guard lock(shared().mutex);
    shared().log.clear();
}

} // namespace sarnet::test
