// Popup menus. There is no display: TrackPopupMenu hands the menu to the handler that the host
// or a test installs, which looks at the entries through the usual calls and answers with the
// chosen command (or none); without a handler the menu is written to stderr and nothing is
// chosen. The choice reaches the owner window as WM_COMMAND, or is returned with
// TPM_RETURNCMD.
#pragma once

#include "platform/user/Windowing.h"

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_POPUP 0x00000010L
#define MF_DEFAULT 0x00001000L

#define MFT_STRING MF_STRING
#define MFT_SEPARATOR MF_SEPARATOR
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

struct MENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
using LPMENUITEMINFOA = MENUITEMINFOA*;
using LPMENUITEMINFOW = MENUITEMINFOW*;
using LPCMENUITEMINFOA = const MENUITEMINFOA*;
using LPCMENUITEMINFOW = const MENUITEMINFOW*;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

SARNET_API HMENU CreatePopupMenu();
SARNET_API HMENU CreateMenu();
SARNET_API BOOL DestroyMenu(HMENU menu);
SARNET_API BOOL IsMenu(HMENU menu);
SARNET_API BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
SARNET_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem);
SARNET_API BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
SARNET_API BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info);
SARNET_API BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
SARNET_API BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
SARNET_API BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
SARNET_API BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// The item's previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), or -1 when there is none.
SARNET_API BOOL EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable);
SARNET_API DWORD CheckMenuItem(HMENU menu, UINT idCheckItem, UINT check);
SARNET_API int GetMenuItemCount(HMENU menu);
SARNET_API UINT GetMenuItemID(HMENU menu, int position);
SARNET_API UINT GetMenuState(HMENU menu, UINT id, UINT flags);
SARNET_API int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags);
SARNET_API int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int maxCount, UINT flags);
SARNET_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                               const RECT* rect);
SARNET_API BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner,
                                 LPTPMPARAMS params);

// Chooses from a popup menu: the chosen item's command identifier, or 0 for none. It may read
// the menu with the calls above; it runs on the thread that called TrackPopupMenu.
typedef UINT (*SarnetPopupMenuHandler)(void* context, HMENU menu, HWND owner, int x, int y);
// A null handler restores the default (stderr, nothing chosen).
SARNET_API void SarnetSetPopupMenuHandler(SarnetPopupMenuHandler handler, void* context);
