// The default handling of window messages, and calls of a given window procedure.
#include "platform/user/Windowing.h"

#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"
#include "platform/user/MessageDispatcher.h"
#include "platform/user/WindowTable.h"

#include <algorithm>
#include <cstring>

using sarnet::Ansi;
using sarnet::MessageDispatcher;
using sarnet::Window;
using sarnet::WindowTable;

namespace {

// Every hit test and every mouse activation is answered with these fixed values, whatever the
// point or window.
constexpr LRESULT kHitClient = 1;
constexpr LRESULT kMouseActivate = 1;

// Unknown windows are ignored, so text set on a destroyed handle is dropped.
void setText(HWND hwnd, std::u16string text) {
    if (auto window = WindowTable::find(hwnd))
        window->with([&](Window::State& s) { s.text = std::move(text); });
}

std::u16string text(HWND hwnd) {
    const auto window = WindowTable::find(hwnd);
    return window ? window->with([](Window::State& s) { return s.text; }) : std::u16string();
}

// Text is kept as UTF-16 in the window table; `unicode` only decides whether string pointers in
// lParam and output buffers are read and written as wide or ANSI.
LRESULT defaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool unicode) {
    switch (msg) {
    case WM_NCCREATE: {
        // For the ANSI entry the name pointer is read as char* even though the struct type is the
        // wide one.
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs != nullptr && cs->lpszName != nullptr) {
            setText(hwnd, unicode ? std::u16string(cs->lpszName)
                                  : Ansi::toUtf16(reinterpret_cast<const char*>(cs->lpszName)));
        }
        return TRUE;
    }
    case WM_SETTEXT:
        // A null string clears the text.
        if (lParam == 0)
            setText(hwnd, {});
        else
            setText(hwnd, unicode ? std::u16string(reinterpret_cast<LPCWSTR>(lParam))
                                  : Ansi::toUtf16(reinterpret_cast<LPCSTR>(lParam)));
        return TRUE;
    case WM_GETTEXT: {
        // wParam counts the buffer's characters including the terminator, so with no room or no
        // buffer nothing is written.
        if (wParam == 0 || lParam == 0)
            return 0;
        const auto current = text(hwnd);
        if (unicode) {
            // Truncates to leave room for the terminator: text "Hello" with wParam 4 copies "Hel",
            // writes the terminator at out[3] and returns 3.
            const std::size_t n = std::min<std::size_t>(current.size(), wParam - 1);
            auto* out = reinterpret_cast<LPWSTR>(lParam);
            std::copy_n(current.data(), n, out);
            out[n] = u'\0';
            return static_cast<LRESULT>(n);
        }
        // For ANSI the conversion comes first, so truncation and the returned count are in bytes
        // of the converted text.
        const auto ansi = Ansi::fromUtf16(current);
        const std::size_t n = std::min<std::size_t>(ansi.size(), wParam - 1);
        auto* out = reinterpret_cast<LPSTR>(lParam);
        std::memcpy(out, ansi.data(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        // Measured in the same units that WM_GETTEXT returns.
        return static_cast<LRESULT>(unicode ? text(hwnd).size()
                                            : Ansi::fromUtf16(text(hwnd)).size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        // Validating the whole window stops it being reported as needing paint again.
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return kHitClient;
    case WM_MOUSEACTIVATE:
        return kMouseActivate;
    case WM_CONTEXTMENU: {
        // A child passes the request up, so that its parent may show the menu.
        const auto window = WindowTable::find(hwnd);
        if (!window)
            return 0;
        const auto [style, parent] =
            window->with([](Window::State& s) { return std::pair(s.style, s.parent); });
        // Top-level windows and children without a parent answer 0.
        if ((style & WS_CHILD) != 0 && parent != nullptr)
            return MessageDispatcher::send(parent, msg, wParam, lParam, unicode);
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return defaultProc(hwnd, msg, wParam, lParam, false);
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return defaultProc(hwnd, msg, wParam, lParam, true);
}

// The procedure is called directly with no text conversion, for both the A and W forms; a null
// procedure yields 0.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(hwnd, msg, wParam, lParam) : 0;
}
