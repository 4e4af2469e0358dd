// Resources embedded in a module at build time (see sarnet_embed_resources in cmake/).
#pragma once

#include "platform/base/Types.h"

#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)
#define RT_HTML MAKEINTRESOURCEA(23)
#define RT_MANIFEST MAKEINTRESOURCEA(24)

// hModule NULL means the program. Types and names are MAKEINTRESOURCE numbers, "#number"
// strings or names (compared without regard to case).
SARNET_API HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
SARNET_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
SARNET_API HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
SARNET_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
SARNET_API DWORD SizeofResource(HMODULE module, HRSRC resource);
SARNET_API LPVOID LockResource(HGLOBAL data);
// Embedded resources need no freeing; returns FALSE as the platform does.
SARNET_API BOOL FreeResource(HGLOBAL data);
