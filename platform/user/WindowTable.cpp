/*
 * Keeps every window of the process in one map from handle value to shared Window, guarded by one
 * mutex. newHandle hands out values 4 apart from a fixed base, and insert stores a window under
 * its handle. The desktop is not in the map: find checks its fixed handle first, and desktop()
 * builds it lazily. remove and removeWindowsOfThread take entries out under the lock and touch
 * parents only after releasing it, since find locks the same non-recursive mutex.
 */
#include "platform/user/WindowTable.h"

#include "platform/kernel/LastError.h"
#include "platform/user/InputState.h"
#include "platform/user/Windowing.h"

#include <algorithm>
#include <unordered_map>

namespace sarnet {
namespace {

constexpr std::uintptr_t kDesktop = 0x10010;

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
    // next only grows, so a handle value is never handed out twice, even after its window is
    // removed.
    std::uintptr_t next = 0x20004; // even values, as window handles are
    std::shared_ptr<Window> desktop;
};

Table& table() {
    // Allocated once and never deleted, so it outlives the destructors of other static objects.
    static Table* instance = new Table;
    return *instance;
}

std::uintptr_t key(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

// How deep a window tree may go; guards the walks against a cycle made by SetParent.
constexpr int kMaxDepth = 256;

} // namespace

HWND WindowTable::newHandle() {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto value = t.next;
    t.next += 4;
    return reinterpret_cast<HWND>(value);
}

void WindowTable::insert(const std::shared_ptr<Window>& window) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // A handle already present has its window replaced.
    t.windows[key(window->handle())] = window;
}

std::shared_ptr<Window> WindowTable::find(HWND hwnd) {
    if (key(hwnd) == kDesktop)
        return desktop();
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.windows.find(key(hwnd));
    return it == t.windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> WindowTable::findOrFail(HWND hwnd) {
    auto window = find(hwnd);
    if (!window)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

void WindowTable::remove(HWND hwnd) {
    std::shared_ptr<Window> window;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        const auto it = t.windows.find(key(hwnd));
        if (it == t.windows.end())
            return;
        window = it->second;
        t.windows.erase(it);
    }
    // The parent is read after the entry is gone and the mutex released, because find takes the
    // mutex itself.
    const HWND parent = window->with([](Window::State& s) { return s.parent; });
    if (auto p = find(parent))
        p->with([&](Window::State& s) { std::erase(s.children, hwnd); });
}

std::shared_ptr<Window> WindowTable::desktop() {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (!t.desktop) {
        auto cls = std::make_shared<WindowClass>();
        cls->name = u"#32769";
        Window::State state;
        // Thread id 0 marks the desktop as owned by no thread, which the geometry calls refuse.
        // The screen size is read only once, at first use.
        state.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        const SIZE screen = InputState::screen();
        state.rect = RECT{0, 0, screen.cx, screen.cy};
        t.desktop = std::make_shared<Window>(reinterpret_cast<HWND>(kDesktop), std::move(cls), 0,
                                             std::move(state));
    }
    return t.desktop;
}

HWND WindowTable::desktopHandle() {
    return reinterpret_cast<HWND>(kDesktop);
}

// A window counts as its own descendant. A null hwnd, or a handle missing from the table, gives
// false.
bool WindowTable::isSelfOrDescendant(HWND ancestor, HWND hwnd) {
    for (int depth = 0; hwnd != nullptr && depth < kMaxDepth; ++depth) {
        if (hwnd == ancestor)
            return true;
        const auto window = find(hwnd);
        if (!window)
            return false;
        hwnd = window->with([](Window::State& s) { return s.parent; });
    }
    return false;
}

bool WindowTable::hasWindowsOfClass(const WindowClass* cls) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // Class pointers are compared, so only windows made from that very class object match.
    return std::any_of(t.windows.begin(), t.windows.end(),
                       [&](const auto& entry) { return entry.second->windowClass().get() == cls; });
}

void WindowTable::removeWindowsOfThread(DWORD threadId) {
    // Handles are gathered under the lock and removed after it, since remove takes the lock
    // itself. No messages are sent and no queue is told.
    std::vector<HWND> handles;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        for (const auto& [value, window] : t.windows) {
            if (window->threadId() == threadId)
                handles.push_back(window->handle());
        }
    }
    for (HWND hwnd : handles)
        remove(hwnd);
}

} // namespace sarnet
