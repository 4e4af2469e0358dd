// One window: its class, owner thread and the state the window calls read and change. The
// state is guarded by the window's own lock; window procedures are never called under it.
#pragma once

#include "platform/user/WindowClass.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sarnet {

class Window {
public:
    struct State {
        WNDPROC proc = nullptr;
        bool unicode = false;
        HWND parent = nullptr; // null for top-level and message-only windows
        HWND owner = nullptr;
        bool messageOnly = false;
        DWORD style = 0;
        DWORD exStyle = 0;
        LONG_PTR userData = 0;
        LONG_PTR id = 0;
        HINSTANCE instance = nullptr;
        RECT rect{}; // in the parent's client coordinates, or the screen's for top-level
        std::u16string text;
        std::vector<BYTE> extra;
        std::vector<HWND> children; // in creation order
        bool destroying = false;
        bool needsPaint = false;
        RECT update{};
    };

    Window(HWND handle, std::shared_ptr<const WindowClass> cls, DWORD threadId, State state)
        : m_handle(handle), m_class(std::move(cls)), m_threadId(threadId),
          m_state(std::move(state)) {}
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND handle() const { return m_handle; }
    const std::shared_ptr<const WindowClass>& windowClass() const { return m_class; }
    DWORD threadId() const { return m_threadId; }

    // Runs `f` on the state under the window's lock and returns what it returns.
    template <typename F>
    auto with(F&& f) {
        std::lock_guard lock(m_mutex);
        return f(m_state);
    }
    State snapshot() {
        std::lock_guard lock(m_mutex);
        return m_state;
    }

private:
    const HWND m_handle;
    const std::shared_ptr<const WindowClass> m_class;
    const DWORD m_threadId;
    std::mutex m_mutex;
    State m_state;
};

} // namespace sarnet
