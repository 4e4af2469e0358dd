// Window classes, creation, the window tree, window data and text.
#include "platform/user/Windowing.h"

#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"
#include "platform/user/MessageDispatcher.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/WindowClassTable.h"
#include "platform/user/WindowLifecycle.h"
#include "platform/user/WindowTable.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

using sarnet::Ansi;
using sarnet::MessageDispatcher;
using sarnet::Window;
using sarnet::WindowClass;
using sarnet::WindowClassTable;
using sarnet::WindowTable;

namespace {

// Class-name pointers with values up to 0xFFFF are integer atoms rather than string addresses, so
// they must not be read as text.
bool isAtom(const void* name) {
    return reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF;
}

// The caller converts the name to UTF-16 first; unicode records whether the W call registered the
// class, so its procedure gets UTF-16 strings. The menu name is not kept.
template <typename WndClass>
WindowClass classFrom(const WndClass& wc, std::u16string name, bool unicode) {
    WindowClass cls;
    cls.name = std::move(name);
    cls.style = wc.style;
    cls.proc = wc.lpfnWndProc;
    cls.unicode = unicode;
    cls.classExtra = wc.cbClsExtra;
    cls.windowExtra = wc.cbWndExtra;
    cls.instance = wc.hInstance;
    cls.icon = wc.hIcon;
    cls.smallIcon = wc.hIconSm;
    cls.cursor = wc.hCursor;
    cls.background = wc.hbrBackground;
    return cls;
}

// A zero atom means failure; the table reports the reason through error, which becomes the last
// error. On success the last error is left alone.
ATOM registerClass(WindowClass cls) {
    DWORD error = ERROR_SUCCESS;
    const ATOM atom = WindowClassTable::add(std::move(cls), error);
    if (atom == 0)
        SetLastError(error);
    return atom;
}

// lpszMenuName is always null because the class stores no menu name; callers set lpszClassName
// themselves.
template <typename WndClass>
void fillClassInfo(const WindowClass& cls, WndClass& wc) {
    wc.style = cls.style;
    wc.lpfnWndProc = cls.proc;
    wc.cbClsExtra = cls.classExtra;
    wc.cbWndExtra = cls.windowExtra;
    wc.hInstance = cls.instance;
    wc.hIcon = cls.icon;
    wc.hIconSm = cls.smallIcon;
    wc.hCursor = cls.cursor;
    wc.hbrBackground = cls.background;
    wc.lpszMenuName = nullptr;
}

BOOL unregisterClass(const WindowClassTable::Key& key, HINSTANCE instance) {
    const DWORD error = WindowClassTable::remove(key, instance);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// Valid only if index >= 0 and index + size fits in the extra bytes. For example, with 8 extra
// bytes, index 4 and size 8 fail (12 > 8) while size 4 succeeds. A 4-byte read goes through LONG,
// so it is sign-extended into the LONG_PTR.
LONG_PTR readExtra(const Window::State& s, int index, std::size_t size, bool& ok) {
    ok = index >= 0 && static_cast<std::size_t>(index) + size <= s.extra.size();
    if (!ok)
        return 0;
    if (size == sizeof(LONG)) {
        LONG value = 0;
        std::memcpy(&value, s.extra.data() + index, size);
        return value;
    }
    LONG_PTR value = 0;
    std::memcpy(&value, s.extra.data() + index, size);
    return value;
}

// Does no bounds check; setLong calls it only after readExtra has set ok for the same index and
// size.
void writeExtra(Window::State& s, int index, std::size_t size, LONG_PTR value) {
    if (size == sizeof(LONG)) {
        const LONG narrow = static_cast<LONG>(value);
        std::memcpy(s.extra.data() + index, &narrow, size);
    } else {
        std::memcpy(s.extra.data() + index, &value, size);
    }
}

// The named GWL/GWLP indexes are handled before the extra bytes; any other index, including an
// unknown negative one, goes to readExtra and fails there. A failed index returns 0 with
// ERROR_INVALID_INDEX.
LONG_PTR getLong(HWND hwnd, int index, std::size_t size) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return 0;
    bool ok = true;
    const LONG_PTR value = window->with([&](Window::State& s) -> LONG_PTR {
        switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(s.proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(s.instance);
        case GWLP_HWNDPARENT:
            // The same index reports the parent for a child window but the owner for any other
            // window.
            return reinterpret_cast<LONG_PTR>((s.style & WS_CHILD) != 0 ? s.parent : s.owner);
        case GWLP_ID:
            return s.id;
        case GWL_STYLE:
            return static_cast<LONG>(s.style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(s.exStyle);
        case GWLP_USERDATA:
            return s.userData;
        default:
            return readExtra(s, index, size, ok);
        }
    });
    if (!ok)
        SetLastError(ERROR_INVALID_INDEX);
    return value;
}

// The window's lock is released around both sends, so the procedures run unlocked.
// WM_STYLECHANGING may rewrite styleNew, and the stored style is whatever the STYLESTRUCT holds
// after that send. The old value is returned cut to LONG.
LONG_PTR setStyle(const std::shared_ptr<Window>& window, int index, DWORD value, bool unicode) {
    const HWND hwnd = window->handle();
    const DWORD old =
        window->with([&](Window::State& s) { return index == GWL_STYLE ? s.style : s.exStyle; });
    STYLESTRUCT change{old, value};
    MessageDispatcher::send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(&change), unicode);
    window->with(
        [&](Window::State& s) { (index == GWL_STYLE ? s.style : s.exStyle) = change.styleNew; });
    MessageDispatcher::send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(&change), unicode);
    return static_cast<LONG>(old);
}

// Windows with thread id 0 refuse every change. Style indexes bypass the switch so that the change
// messages are sent. A procedure can be replaced only from the window's own thread.
LONG_PTR setLong(HWND hwnd, int index, LONG_PTR value, std::size_t size, bool unicode) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return 0;
    if (window->threadId() == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return setStyle(window, index, static_cast<DWORD>(value), unicode);
    if (index == GWLP_WNDPROC && window->threadId() != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    bool ok = true;
    const LONG_PTR old = window->with([&](Window::State& s) -> LONG_PTR {
        LONG_PTR previous = 0;
        switch (index) {
        case GWLP_WNDPROC:
            previous = reinterpret_cast<LONG_PTR>(s.proc);
            s.proc = reinterpret_cast<WNDPROC>(value);
            // The A or W variant that installs the procedure decides from then on whether the
            // window is treated as Unicode.
            s.unicode = unicode;
            return previous;
        case GWLP_HINSTANCE:
            previous = reinterpret_cast<LONG_PTR>(s.instance);
            s.instance = reinterpret_cast<HINSTANCE>(value);
            return previous;
        case GWLP_HWNDPARENT:
            previous = reinterpret_cast<LONG_PTR>(s.owner);
            // Only the owner changes here, never the parent, even for a child window.
            s.owner = reinterpret_cast<HWND>(value);
            return previous;
        case GWLP_ID:
            previous = s.id;
            s.id = value;
            return previous;
        case GWLP_USERDATA:
            previous = s.userData;
            s.userData = value;
            return previous;
        default:
            // The read doubles as the bounds check and captures the previous value before the
            // write.
            previous = readExtra(s, index, size, ok);
            if (ok)
                writeExtra(s, index, size, value);
            return previous;
        }
    });
    if (!ok)
        SetLastError(ERROR_INVALID_INDEX);
    return old;
}

// A null class name gives atom 0 with an empty name and fails here with
// ERROR_CANNOT_FIND_WND_CLASS. The raw name pointers go on with the unicode flag, so
// WindowLifecycle knows how to read them.
HWND createWindow(DWORD exStyle, WindowClassTable::Key key, const void* className,
                  const void* windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param, bool unicode) {
    if (key.atom == 0 && key.name.empty()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    sarnet::WindowLifecycle::Request request;
    request.exStyle = exStyle;
    request.classKey = std::move(key);
    request.className = className;
    request.windowName = windowName;
    request.style = style;
    request.x = x;
    request.y = y;
    request.width = width;
    request.height = height;
    request.parent = parent;
    request.menu = menu;
    request.instance = instance;
    request.param = param;
    request.unicode = unicode;
    return sarnet::WindowLifecycle::create(request);
}

// maxCount includes the terminator, so at most maxCount - 1 characters are copied. For example,
// class "Button" with maxCount 4 copies "But", adds a null terminator and returns 3. A zero buffer
// fails with ERROR_INSUFFICIENT_BUFFER.
int copyClassName(HWND hwnd, std::size_t maxCount,
                  const std::function<void(const std::u16string&, std::size_t)>& copy) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return 0;
    if (maxCount == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const auto& name = window->windowClass()->name;
    const std::size_t n = std::min(name.size(), maxCount - 1);
    copy(name, n);
    return static_cast<int>(n);
}

} // namespace

// An integer atom cannot serve as the name being registered, and cbSize must match this variant's
// struct exactly.
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || isAtom(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerClass(classFrom(*wc, Ansi::toUtf16(wc->lpszClassName), false));
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW) || isAtom(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerClass(classFrom(*wc, std::u16string(wc->lpszClassName), true));
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    return unregisterClass(WindowClassTable::keyFromAnsi(className), instance);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    return unregisterClass(WindowClassTable::keyFromWide(className), instance);
}

// Returns the class atom as the BOOL, which is nonzero on success. Lookup goes through find's
// fallback, so a class of another instance can be reported. The caller's own name pointer is
// echoed back in lpszClassName.
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* wc) {
    const auto cls = WindowClassTable::find(WindowClassTable::keyFromAnsi(className), instance);
    if (!cls || wc == nullptr) {
        SetLastError(cls ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    fillClassInfo(*cls, *wc);
    wc->lpszClassName = className;
    return cls->atom;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc) {
    const auto cls = WindowClassTable::find(WindowClassTable::keyFromWide(className), instance);
    if (!cls || wc == nullptr) {
        SetLastError(cls ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    fillClassInfo(*cls, *wc);
    wc->lpszClassName = className;
    return cls->atom;
}

// The narrowed copy writes n bytes plus a terminator, so name must hold at least maxCount bytes.
int GetClassNameA(HWND hwnd, LPSTR name, int maxCount) {
    if (name == nullptr || maxCount < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return copyClassName(hwnd, static_cast<std::size_t>(maxCount),
                         [&](const std::u16string& text, std::size_t n) {
                             const auto ansi = Ansi::fromUtf16(text.substr(0, n));
                             std::memcpy(name, ansi.data(), n);
                             name[n] = '\0';
                         });
}

int GetClassNameW(HWND hwnd, LPWSTR name, int maxCount) {
    if (name == nullptr || maxCount < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return copyClassName(hwnd, static_cast<std::size_t>(maxCount),
                         [&](const std::u16string& text, std::size_t n) {
                             std::copy_n(text.data(), n, name);
                             name[n] = u'\0';
                         });
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    return createWindow(exStyle, WindowClassTable::keyFromAnsi(className), className, windowName,
                        style, x, y, width, height, parent, menu, instance, param, false);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    return createWindow(exStyle, WindowClassTable::keyFromWide(className), className, windowName,
                        style, x, y, width, height, parent, menu, instance, param, true);
}

// The desktop window can never be destroyed; every other handle goes to WindowLifecycle.
BOOL DestroyWindow(HWND hwnd) {
    if (hwnd == WindowTable::desktopHandle()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return sarnet::WindowLifecycle::destroy(hwnd) ? TRUE : FALSE;
}

// A null handle is rejected before the table is searched.
BOOL IsWindow(HWND hwnd) {
    return hwnd != nullptr && WindowTable::find(hwnd) ? TRUE : FALSE;
}

// Walks up the parent chain for at most 256 levels and stops with FALSE at the first window that
// is not a child or has no parent. A window is not its own child. For A -> B -> C, IsChild(A, C)
// is TRUE after two steps.
BOOL IsChild(HWND parent, HWND hwnd) {
    if (parent == nullptr || parent == hwnd)
        return FALSE;
    for (int depth = 0; depth < 256; ++depth) {
        const auto window = WindowTable::find(hwnd);
        if (!window)
            return FALSE;
        const auto [style, up] =
            window->with([](Window::State& s) { return std::pair(s.style, s.parent); });
        if ((style & WS_CHILD) == 0 || up == nullptr)
            return FALSE;
        if (up == parent)
            return TRUE;
        hwnd = up;
    }
    return FALSE;
}

// A child reports its parent and a popup reports its owner; any other window reports null even if
// it has an owner.
HWND GetParent(HWND hwnd) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return nullptr;
    return window->with([](Window::State& s) -> HWND {
        if ((s.style & WS_CHILD) != 0)
            return s.parent;
        return (s.style & WS_POPUP) != 0 ? s.owner : nullptr;
    });
}

// A null new parent means the desktop. A move that would make the window its own ancestor fails
// with ERROR_INVALID_PARAMETER. The parent field is updated before the two children lists, and
// each window is locked separately.
HWND SetParent(HWND child, HWND newParent) {
    const auto window = WindowTable::findOrFail(child);
    if (!window || window->threadId() == 0)
        return nullptr;
    if (newParent == nullptr)
        newParent = WindowTable::desktopHandle();
    const auto parentWindow = WindowTable::findOrFail(newParent);
    if (!parentWindow)
        return nullptr;
    if (WindowTable::isSelfOrDescendant(child, newParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HWND old = window->with([&](Window::State& s) {
        const HWND previous = s.parent;
        // A non-child window placed under the desktop stores a null parent, keeping top-level
        // windows parentless.
        s.parent = newParent == WindowTable::desktopHandle() && (s.style & WS_CHILD) == 0
                       ? nullptr
                       : newParent;
        return previous;
    });
    if (auto oldWindow = WindowTable::find(old))
        oldWindow->with([&](Window::State& s) { std::erase(s.children, child); });
    // The moved window goes to the end of the new parent's creation-ordered list.
    parentWindow->with([&](Window::State& s) { s.children.push_back(child); });
    // A previous parent of null, meaning top-level, is reported as the desktop.
    return old != nullptr ? old : WindowTable::desktopHandle();
}

HWND GetDesktopWindow() {
    return WindowTable::desktopHandle();
}

// Searches only direct children, in creation order, and returns the first matching ID. The list is
// copied so GetDlgCtrlID can lock each child without holding the dialog's lock.
HWND GetDlgItem(HWND dialog, int id) {
    const auto window = WindowTable::findOrFail(dialog);
    if (!window)
        return nullptr;
    const auto children = window->with([](Window::State& s) { return s.children; });
    for (HWND child : children) {
        if (GetDlgCtrlID(child) == id)
            return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    const auto window = WindowTable::findOrFail(hwnd);
    return window ? static_cast<int>(window->with([](Window::State& s) { return s.id; })) : 0;
}

// Reports the current process id for any window found here; the return value is the owning thread
// id.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    const auto window = WindowTable::findOrFail(hwnd);
    if (!window)
        return 0;
    if (processId != nullptr)
        *processId = static_cast<DWORD>(::getpid());
    return window->threadId();
}

BOOL IsWindowUnicode(HWND hwnd) {
    const auto window = WindowTable::findOrFail(hwnd);
    return window && window->with([](Window::State& s) { return s.unicode; }) ? TRUE : FALSE;
}

// The A and W getters behave the same; the variants differ only when setting, where the
// procedure's Unicode flag is recorded.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    return getLong(hwnd, index, sizeof(LONG_PTR));
}
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    return getLong(hwnd, index, sizeof(LONG_PTR));
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    return setLong(hwnd, index, value, sizeof(LONG_PTR), false);
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    return setLong(hwnd, index, value, sizeof(LONG_PTR), true);
}

// The size sizeof(LONG) affects only extra-byte indexes; named values are read whole and then cut
// by the cast.
LONG GetWindowLongA(HWND hwnd, int index) {
    return static_cast<LONG>(getLong(hwnd, index, sizeof(LONG)));
}

LONG GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(getLong(hwnd, index, sizeof(LONG)));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(setLong(hwnd, index, value, sizeof(LONG), false));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(setLong(hwnd, index, value, sizeof(LONG), true));
}

// Text goes to the window procedure as a raw pointer in WM_SETTEXT; the flag tells the dispatcher
// which encoding it holds, and the procedure's result decides success.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!WindowTable::findOrFail(hwnd))
        return FALSE;
    return MessageDispatcher::send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), false)
               ? TRUE
               : FALSE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!WindowTable::findOrFail(hwnd))
        return FALSE;
    return MessageDispatcher::send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), true)
               ? TRUE
               : FALSE;
}

// The buffer is emptied first, so a procedure that copies nothing still leaves a valid empty
// string. maxCount is passed on with the terminator included.
int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount) {
    if (text == nullptr || maxCount <= 0 || !WindowTable::findOrFail(hwnd))
        return 0;
    text[0] = '\0';
    return static_cast<int>(MessageDispatcher::send(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                                    reinterpret_cast<LPARAM>(text), false));
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
    if (text == nullptr || maxCount <= 0 || !WindowTable::findOrFail(hwnd))
        return 0;
    text[0] = u'\0';
    return static_cast<int>(MessageDispatcher::send(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                                    reinterpret_cast<LPARAM>(text), true));
}

// The length is whatever the procedure answers to WM_GETTEXTLENGTH, so a subclassed procedure can
// report a different length.
int GetWindowTextLengthA(HWND hwnd) {
    return WindowTable::findOrFail(hwnd)
               ? static_cast<int>(MessageDispatcher::send(hwnd, WM_GETTEXTLENGTH, 0, 0, false))
               : 0;
}

int GetWindowTextLengthW(HWND hwnd) {
    return WindowTable::findOrFail(hwnd)
               ? static_cast<int>(MessageDispatcher::send(hwnd, WM_GETTEXTLENGTH, 0, 0, true))
               : 0;
}
