// Basic types of the substitute platform. They keep the widths the components were written
// for: LONG, ULONG and DWORD are 32-bit, WCHAR is UTF-16, WPARAM/LPARAM/LRESULT are
// pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

// Every platform call has C linkage so that GetProcAddress finds it by its plain name.
#define SARNET_API extern "C" __attribute__((visibility("default")))
#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE
// A function declared with STDAPI returns HRESULT and gets C linkage and default visibility
// through SARNET_API.
#define STDAPI SARNET_API HRESULT

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = int;
using UINT = unsigned int;
using BOOL = int;
using BOOLEAN = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORDLONG = std::uint64_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using FLOAT = float;
using ATOM = WORD;
using COLORREF = DWORD;
using LCID = DWORD;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPBOOL = BOOL*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;

// Handles are opaque pointers; each kind is its own type so that they cannot be mixed up.
using HANDLE = void*;
// Each handle is a pointer to its own struct type, so passing one kind where another is expected
// does not compile. The unused member only gives the struct a body.
#define SARNET_DECLARE_HANDLE(name)                                                                \
    struct name##__ {                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    using name = name##__*
SARNET_DECLARE_HANDLE(HKEY);
SARNET_DECLARE_HANDLE(HWND);
SARNET_DECLARE_HANDLE(HINSTANCE);
SARNET_DECLARE_HANDLE(HRSRC);
SARNET_DECLARE_HANDLE(HDC);
SARNET_DECLARE_HANDLE(HICON);
SARNET_DECLARE_HANDLE(HMENU);
SARNET_DECLARE_HANDLE(HFONT);
SARNET_DECLARE_HANDLE(HBITMAP);
SARNET_DECLARE_HANDLE(HBRUSH);
SARNET_DECLARE_HANDLE(HMONITOR);
SARNET_DECLARE_HANDLE(HIMAGELIST_);
SARNET_DECLARE_HANDLE(HACCEL);
SARNET_DECLARE_HANDLE(HRGN);
SARNET_DECLARE_HANDLE(HPALETTE);
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using HGDIOBJ = void*;
using HCURSOR = HICON;
using PHKEY = HKEY*;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
// All bits are set here, so this differs from a null handle. A check against nullptr does not
// catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define INFINITE 0xFFFFFFFFu

// The value is cast to DWORD_PTR first so that pointer-sized WPARAM and LPARAM values work. For
// 0x00120034, LOWORD gives 0x34 and HIWORD gives 0x12. HIWORD reads only bits 16 to 31, even on
// 64-bit values.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
// Each half is cut to 16 bits before packing. MAKELONG(0x34, 0x12) is 0x00120034, and MAKELONG(-1,
// 0) is 0x0000FFFF rather than -1.
#define MAKELONG(a, b)                                                                             \
    (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(a)) |                                  \
                       (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// The first argument is the low byte, so MAKEWORD(0x34, 0x12) is 0x1234.
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(b) << 8)))
// Red goes in the low byte and blue in the third byte. RGB(255, 0, 0) is 0x0000FF and RGB(0, 0,
// 255) is 0xFF0000.
#define RGB(r, g, b)                                                                               \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
// The fields are compared one by one, with Data4 compared as 8 raw bytes.
inline bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}

// LowPart comes first, so on a little-endian machine the two halves overlay QuadPart. Setting
// QuadPart to 0x100000002 reads back as LowPart 2 and HighPart 1.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
using PULARGE_INTEGER = ULARGE_INTEGER*;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPPOINT = POINT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using SIZEL = SIZE;
using LPSIZEL = SIZEL*;
struct POINTL {
    LONG x;
    LONG y;
};
struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECTL = RECTL*;
using LPCRECTL = const RECTL*;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Language and locale identifiers.
#define MAKELANGID(p, s) static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))
// The sort id goes in the high word and the language id in the low word. MAKELANGID puts the
// sublanguage above the low 10 bits: MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US) is 0x0409, and
// MAKELCID of that with SORT_DEFAULT is 0x00000409.
#define MAKELCID(lgid, srtid)                                                                      \
    static_cast<LCID>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) |                       \
                      static_cast<DWORD>(static_cast<WORD>(lgid)))
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define SORT_DEFAULT 0x0
