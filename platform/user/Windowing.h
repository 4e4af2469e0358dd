// Windows: classes, creation and destruction, the window tree, window data, position, size,
// visibility, focus, painting requests, the simulated screen and cursor.
#pragma once

#include "platform/user/Messages.h"

// Matches WNDCLASSEXW except that the menu and class names are 8-bit strings.
struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

// create fills the wide form and passes its address as lParam of WM_NCCREATE and WM_CREATE. Both
// forms share one layout, with size and position in reverse order: cy, cx, y, x.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTA = CREATESTRUCTA*;
using LPCREATESTRUCTW = CREATESTRUCTW*;

// The old and new style values side by side.
struct STYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
};

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// create reads WS_CHILD to decide whether the parent argument becomes the parent or the owner.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
// ShowWindow and IsWindowVisible read and write this bit. create strips it from the stored style
// and sets it again through ShowWindow.
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// WS_CAPTION is WS_BORDER and WS_DLGFRAME together: 0x00800000 | 0x00400000 = 0x00C00000.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// These share values with WS_GROUP and WS_TABSTOP, so a style word cannot tell them apart.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Combines to 0x00CF0000: caption 0x00C00000, system menu 0x00080000, thick frame 0x00040000, and
// both boxes 0x00030000.
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// Combines to 0x80880000.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
// notifyParent skips windows that carry this bit.
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L

// The smallest int. create gives a default size when the width equals it, and position (0,0) when
// x does.
#define CW_USEDEFAULT (static_cast<int>(0x80000000))

#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))
// As the parent for window creation it marks a message-only window; it is never stored as a
// parent.
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3)))
#define HWND_BROADCAST (reinterpret_cast<HWND>(0xffff))

// GWL_ and GWLP_ names with the same value select the same field.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)

// ShowWindow treats only SW_HIDE as hiding; every other value, SW_MINIMIZE included, just shows
// the window.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos reads SWP_NOSIZE, SWP_NOMOVE, SWP_NOREDRAW, SWP_SHOWWINDOW and SWP_HIDEWINDOW.
// MoveWindow also passes SWP_NOZORDER and SWP_NOACTIVATE.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400

// The wParam of the WM_SIZE sent at creation and by SetWindowPos.
#define SIZE_RESTORED 0

// RedrawWindow acts on RDW_INVALIDATE, RDW_ERASE, RDW_VALIDATE, RDW_ALLCHILDREN and RDW_UPDATENOW.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// System metrics of the simulated screen.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
// These are aliases: the fixed-frame indexes equal the dialog-frame ones, as the size-frame
// indexes below equal the frame ones.
#define SM_CXFIXEDFRAME 7
#define SM_CYFIXEDFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME 32
#define SM_CYSIZEFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81
#define SM_REMOTESESSION 0x1000

// An atom in place of a class name.
#define MAKEINTATOM(atom)                                                                          \
    (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(atom))))

SARNET_API ATOM RegisterClassExA(const WNDCLASSEXA* wc);
SARNET_API ATOM RegisterClassExW(const WNDCLASSEXW* wc);
SARNET_API BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
SARNET_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
SARNET_API BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* wc);
SARNET_API BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc);
SARNET_API int GetClassNameA(HWND hwnd, LPSTR name, int maxCount);
SARNET_API int GetClassNameW(HWND hwnd, LPWSTR name, int maxCount);

SARNET_API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                                int x, int y, int width, int height, HWND parent, HMENU menu,
                                HINSTANCE instance, LPVOID param);
SARNET_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                int x, int y, int width, int height, HWND parent, HMENU menu,
                                HINSTANCE instance, LPVOID param);
SARNET_API BOOL DestroyWindow(HWND hwnd);
SARNET_API BOOL IsWindow(HWND hwnd);
SARNET_API BOOL IsChild(HWND parent, HWND hwnd);
SARNET_API HWND GetParent(HWND hwnd);
SARNET_API HWND SetParent(HWND child, HWND newParent);
SARNET_API HWND GetDesktopWindow();
SARNET_API HWND GetDlgItem(HWND dialog, int id);
SARNET_API int GetDlgCtrlID(HWND hwnd);
SARNET_API DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
SARNET_API BOOL IsWindowUnicode(HWND hwnd);

SARNET_API LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
SARNET_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
SARNET_API LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
SARNET_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
SARNET_API LONG GetWindowLongA(HWND hwnd, int index);
SARNET_API LONG GetWindowLongW(HWND hwnd, int index);
SARNET_API LONG SetWindowLongA(HWND hwnd, int index, LONG value);
SARNET_API LONG SetWindowLongW(HWND hwnd, int index, LONG value);

SARNET_API BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
SARNET_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
SARNET_API int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount);
SARNET_API int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount);
SARNET_API int GetWindowTextLengthA(HWND hwnd);
SARNET_API int GetWindowTextLengthW(HWND hwnd);

// Returns the previous visibility rather than success.
SARNET_API BOOL ShowWindow(HWND hwnd, int cmdShow);
SARNET_API BOOL IsWindowVisible(HWND hwnd);
// Returns nonzero if the window was disabled before the call.
SARNET_API BOOL EnableWindow(HWND hwnd, BOOL enable);
SARNET_API BOOL IsWindowEnabled(HWND hwnd);
SARNET_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
SARNET_API BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// GetWindowRect gives screen coordinates, while GetClientRect always starts at (0,0).
SARNET_API BOOL GetWindowRect(HWND hwnd, LPRECT rect);
SARNET_API BOOL GetClientRect(HWND hwnd, LPRECT rect);
SARNET_API BOOL ClientToScreen(HWND hwnd, LPPOINT point);
SARNET_API BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// Returns the previous focus, or null with ERROR_ACCESS_DENIED for a window of another thread.
SARNET_API HWND SetFocus(HWND hwnd);
SARNET_API HWND GetFocus();

SARNET_API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Validates only when rect is null or covers the whole update rectangle.
SARNET_API BOOL ValidateRect(HWND hwnd, const RECT* rect);
SARNET_API BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Sends WM_PAINT at once while paint is pending and the window is visible, then validates.
SARNET_API BOOL UpdateWindow(HWND hwnd);
SARNET_API BOOL RedrawWindow(HWND hwnd, const RECT* update, void* region, UINT flags);

SARNET_API LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
SARNET_API LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
SARNET_API LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
SARNET_API LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

SARNET_API int GetSystemMetrics(int index);
SARNET_API BOOL GetCursorPos(LPPOINT point);
SARNET_API BOOL SetCursorPos(int x, int y);
SARNET_API UINT GetDoubleClickTime();
SARNET_API BOOL SetDoubleClickTime(UINT milliseconds);
// Size of the simulated screen (1280 x 1024 unless a host or a test sets another).
SARNET_API void SarnetSetScreenSize(int width, int height);
