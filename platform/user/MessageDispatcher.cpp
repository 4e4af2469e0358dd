/*
 * Routes a message to a window procedure. call reads the window's procedure and its character set,
 * and callProc then calls the procedure directly or through callConverted, which rebuilds the
 * string parameters of text and creation messages in the procedure's character set. send calls
 * directly on the owner thread; from any other thread it packs the call into a PendingCall,
 * delivers it to the owner's queue, and waits on the caller's own queue for the result or a drop.
 */
#include "platform/user/MessageDispatcher.h"

#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/WindowTable.h"
#include "platform/user/Windowing.h"

#include <algorithm>
#include <cstring>

namespace sarnet {
namespace {

bool isAtom(const void* name) {
    // Class names at or below 0xFFFF are atoms rather than pointers, and are passed through
    // unconverted.
    return reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF;
}

// CREATESTRUCTA and CREATESTRUCTW differ only in the character type of their two strings.
template <typename To, typename From>
To copyCreateStruct(const From& from) {
    // The struct is value-initialised, so both string fields stay null until the caller fills
    // them.
    To to{};
    to.lpCreateParams = from.lpCreateParams;
    to.hInstance = from.hInstance;
    to.hMenu = from.hMenu;
    to.hwndParent = from.hwndParent;
    to.cy = from.cy;
    to.cx = from.cx;
    to.y = from.y;
    to.x = from.x;
    to.style = from.style;
    to.dwExStyle = from.dwExStyle;
    return to;
}

} // namespace

LRESULT MessageDispatcher::callProc(WNDPROC proc, bool procUnicode, HWND hwnd, UINT msg,
                                    WPARAM wParam, LPARAM lParam, bool fromUnicode) {
    // A null procedure yields 0. An lParam of 0 carries no string, so it goes through unconverted
    // even across character sets.
    if (proc == nullptr)
        return 0;
    if (procUnicode == fromUnicode || lParam == 0)
        return proc(hwnd, msg, wParam, lParam);
    return callConverted(proc, procUnicode, hwnd, msg, wParam, lParam);
}

LRESULT MessageDispatcher::callConverted(WNDPROC proc, bool procUnicode, HWND hwnd, UINT msg,
                                         WPARAM wParam, LPARAM lParam) {
    // Only these four messages carry strings that are rebuilt; every other message is passed as it
    // is.
    switch (msg) {
    case WM_SETTEXT:
        if (procUnicode) {
            // The converted copy lives until the procedure returns, which is as long as the
            // pointer must stay valid.
            const auto text = Ansi::toUtf16(reinterpret_cast<LPCSTR>(lParam));
            return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
        } else {
            const auto text = Ansi::fromUtf16(reinterpret_cast<LPCWSTR>(lParam));
            return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
        }
    case WM_GETTEXT: {
        if (wParam == 0)
            return 0;
        // The procedure sees at most 1 << 20 (1048576) units, in its own character set.
        const std::size_t capacity = std::min<WPARAM>(wParam, 1 << 20);
        if (procUnicode) {
            std::u16string buffer(capacity, u'\0');
            proc(hwnd, msg, capacity, reinterpret_cast<LPARAM>(buffer.data()));
            // The length is cut at the first null the procedure wrote, so unused buffer space is
            // not converted.
            buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
            const auto text = Ansi::fromUtf16(buffer);
            // The result is cut to fit the caller's buffer together with its null: capacity 5 and
            // converted text "hello!" copy "hell" and return 4. The return is the count copied,
            // not the procedure's own return.
            const std::size_t n = std::min(text.size(), capacity - 1);
            auto* out = reinterpret_cast<LPSTR>(lParam);
            std::memcpy(out, text.data(), n);
            out[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        std::string buffer(capacity, '\0');
        proc(hwnd, msg, capacity, reinterpret_cast<LPARAM>(buffer.data()));
        const auto text = Ansi::toUtf16(buffer.c_str());
        const std::size_t n = std::min(text.size(), capacity - 1);
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        std::copy_n(text.data(), n, out);
        out[n] = u'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_NCCREATE:
    case WM_CREATE:
        // The procedure gets a converted copy of the structure, so changes it makes to the fields
        // do not reach the caller's structure; a null name stays null.
        if (procUnicode) {
            const auto& from = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
            auto to = copyCreateStruct<CREATESTRUCTW>(from);
            const auto name =
                from.lpszName != nullptr ? Ansi::toUtf16(from.lpszName) : std::u16string();
            const auto cls =
                isAtom(from.lpszClass) ? std::u16string() : Ansi::toUtf16(from.lpszClass);
            to.lpszName = from.lpszName != nullptr ? name.c_str() : nullptr;
            to.lpszClass =
                isAtom(from.lpszClass) ? reinterpret_cast<LPCWSTR>(from.lpszClass) : cls.c_str();
            return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&to));
        } else {
            const auto& from = *reinterpret_cast<const CREATESTRUCTW*>(lParam);
            auto to = copyCreateStruct<CREATESTRUCTA>(from);
            const auto name =
                from.lpszName != nullptr ? Ansi::fromUtf16(from.lpszName) : std::string();
            const auto cls =
                isAtom(from.lpszClass) ? std::string() : Ansi::fromUtf16(from.lpszClass);
            to.lpszName = from.lpszName != nullptr ? name.c_str() : nullptr;
            to.lpszClass =
                isAtom(from.lpszClass) ? reinterpret_cast<LPCSTR>(from.lpszClass) : cls.c_str();
            return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&to));
        }
    default:
        return proc(hwnd, msg, wParam, lParam);
    }
}

LRESULT MessageDispatcher::call(Window& window, UINT msg, WPARAM wParam, LPARAM lParam,
                                bool fromUnicode) {
    // The procedure and flag are read under the window's lock, and the procedure runs only after
    // that lock is released.
    const auto [proc, unicode] =
        window.with([](Window::State& s) { return std::pair(s.proc, s.unicode); });
    return callProc(proc, unicode, window.handle(), msg, wParam, lParam, fromUnicode);
}

bool MessageDispatcher::send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool fromUnicode,
                             UINT flags, DWORD milliseconds, LRESULT& result) {
    result = 0;
    const auto window = WindowTable::find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // A window owned by thread 0 takes no call, and the send succeeds with result 0.
    if (window->threadId() == 0)
        return true; // the desktop window answers nothing
    if (window->threadId() == GetCurrentThreadId()) {
        result = call(*window, msg, wParam, lParam, fromUnicode);
        return true;
    }
    const auto target = MessageQueue::find(window->threadId());
    const auto self = MessageQueue::current();
    auto pending = std::make_shared<PendingCall>();
    pending->hwnd = hwnd;
    pending->sender = self;
    // The work looks the window up again when it runs on the owner thread, and gives 0 if the
    // window is gone by then.
    pending->work = [hwnd, msg, wParam, lParam, fromUnicode]() -> LRESULT {
        const auto target = WindowTable::find(hwnd);
        return target ? call(*target, msg, wParam, lParam, fromUnicode) : 0;
    };
    if (!target || !target->deliver(pending)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // The window may have gone between the look-up and the delivery.
    if (!WindowTable::find(hwnd))
        target->forgetWindow(hwnd);
    // Waiting happens on the sender's own queue, and a timeout leaves ERROR_TIMEOUT.
    if (!self->await(*pending, milliseconds, (flags & SMTO_BLOCK) == 0)) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    // A call left in the Dropped state counts as an invalid window.
    if (pending->state == PendingCall::State::Dropped) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    result = pending->result;
    return true;
}

LRESULT MessageDispatcher::send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                bool fromUnicode) {
    // Any failure is reported only as 0, because the result is zeroed before the attempt; the send
    // waits without a time limit.
    LRESULT result = 0;
    send(hwnd, msg, wParam, lParam, fromUnicode, SMTO_NORMAL, INFINITE, result);
    return result;
}

} // namespace sarnet
