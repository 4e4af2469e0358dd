/*
 * Implements the menu calls over MenuTable, which holds each menu's item vector. Item operations
 * run inside MenuTable::with, whose result the code takes as whether the menu exists, and locate
 * an entry with MenuTable::find, by command id or by position as the MF_BYPOSITION flag or the
 * byPosition argument says. Each A and W pair shares a template and differs only in text
 * conversion. TrackPopupMenuEx asks the installed handler, or defaultChoice, for a command, and
 * accepts it only if it names an enabled command entry before returning or posting it.
 */
#include "platform/user/Menu.h"

#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"
#include "platform/user/MenuTable.h"
#include "platform/user/Messages.h"
#include "platform/user/WindowTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

using sarnet::Ansi;
using sarnet::MenuItem;
using sarnet::MenuTable;

namespace {

// The popup handler and its context are replaced together and read together under the mutex.
struct Handler {
    std::mutex mutex;
    SarnetPopupMenuHandler function = nullptr;
    void* context = nullptr;
};

Handler& handler() {
    static Handler installed;
    return installed;
}

// Null text becomes an empty string.
std::u16string wide(LPCSTR text) {
    return text ? Ansi::toUtf16(text) : std::u16string();
}

std::u16string wide(LPCWSTR text) {
    return text ? std::u16string(text) : std::u16string();
}

template <typename Char>
BOOL appendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, const Char* newItem) {
    MenuItem item;
    // Any entry not flagged as a separator is a string entry; other type flags are dropped.
    item.type = (flags & MF_SEPARATOR) ? MF_SEPARATOR : MF_STRING;
    // Only state bits are kept, so MF_POPUP, MF_BYPOSITION and the like never reach the stored
    // state.
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    // For a popup entry idNewItem is the submenu handle, which must already exist, and the command
    // id is left at MenuItem's default.
    if (flags & MF_POPUP) {
        item.submenu = reinterpret_cast<HMENU>(idNewItem);
        if (!MenuTable::exists(item.submenu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
    } else {
        item.id = static_cast<UINT>(idNewItem);
    }
    if (item.type == MF_STRING)
        item.text = wide(newItem);
    return MenuTable::with(menu, [&](std::vector<MenuItem>& items) { items.push_back(item); });
}

template <typename Info>
BOOL insertMenuItem(HMENU menu, UINT position, BOOL byPosition, const Info* info) {
    // cbSize must match the exact struct, so an A struct passed to the W call is refused.
    if (!info || info->cbSize != sizeof(Info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MenuItem item;
    // Of fType only the separator bit is kept; a zero result means a string entry.
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        item.type = info->fType & MF_SEPARATOR;
    // Text is taken only for string entries, which is why the type is settled first.
    if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && item.type == MF_STRING)
        item.text = wide(info->dwTypeData);
    if (info->fMask & MIIM_STATE)
        item.state = info->fState;
    if (info->fMask & MIIM_ID)
        item.id = info->wID;
    if (info->fMask & MIIM_SUBMENU)
        item.submenu = info->hSubMenu;
    if (info->fMask & MIIM_DATA)
        item.data = info->dwItemData;
    return MenuTable::with(menu, [&](std::vector<MenuItem>& items) {
        // An entry that does not exist means the end of the menu.
        int at = MenuTable::find(items, position, byPosition != FALSE);
        if (at < 0)
            at = static_cast<int>(items.size());
        items.insert(items.begin() + at, item);
    });
}

template <typename Info, typename Char>
BOOL getMenuItemInfo(HMENU menu, UINT position, BOOL byPosition, Info* info,
                     std::basic_string<Char> (*convert)(const std::u16string&)) {
    if (!info || info->cbSize != sizeof(Info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool found = false;
    const bool exists = MenuTable::with(menu, [&](std::vector<MenuItem>& items) {
        const int at = MenuTable::find(items, position, byPosition != FALSE);
        if (at < 0)
            return;
        found = true;
        const MenuItem& item = items[static_cast<size_t>(at)];
        if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
            info->fType = item.type;
        if (info->fMask & MIIM_STATE)
            info->fState = item.state;
        if (info->fMask & MIIM_ID)
            info->wID = item.id;
        if (info->fMask & MIIM_SUBMENU)
            info->hSubMenu = item.submenu;
        if (info->fMask & MIIM_DATA)
            info->dwItemData = item.data;
        if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
            const auto text = convert(item.text);
            // At most cch - 1 characters are copied and a terminator added; a null buffer or a cch
            // of 0 copies nothing.
            if (info->dwTypeData && info->cch > 0) {
                const size_t count = std::min<size_t>(text.size(), info->cch - 1);
                std::copy_n(text.data(), count, info->dwTypeData);
                info->dwTypeData[count] = 0;
            }
            // cch then holds the full text length, not the count copied: 'Open file' with cch 5
            // copies 'Open' and sets cch to 9.
            info->cch = static_cast<UINT>(text.size());
        }
    });
    // Only a known menu that lacks the entry sets this error here.
    if (exists && !found)
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return exists && found;
}

std::string toAnsi(const std::u16string& text) {
    return Ansi::fromUtf16(text);
}

std::u16string toWide(const std::u16string& text) {
    return text;
}

// Changes the state bits in `mask` of one entry; the old state, or -1 when there is none.
LONG changeState(HMENU menu, UINT item, UINT flags, UINT mask, UINT bits) {
    LONG previous = -1;
    MenuTable::with(menu, [&](std::vector<MenuItem>& items) {
        // flags doubles as the lookup mode: its MF_BYPOSITION bit picks position lookup, while
        // bits & mask keeps that bit out of the state.
        const int at = MenuTable::find(items, item, (flags & MF_BYPOSITION) != 0);
        if (at < 0)
            return;
        MenuItem& entry = items[static_cast<size_t>(at)];
        // State MF_CHECKED | MF_GRAYED, with mask MF_GRAYED | MF_DISABLED and bits MF_ENABLED,
        // gives previous MF_GRAYED and leaves only MF_CHECKED.
        previous = static_cast<LONG>(entry.state & mask);
        entry.state = (entry.state & ~mask) | (bits & mask);
    });
    return previous;
}

template <typename Char>
int getMenuString(HMENU menu, UINT item, Char* text, int maxCount, UINT flags,
                  std::basic_string<Char> (*convert)(const std::u16string&)) {
    std::basic_string<Char> found;
    bool exists = false;
    MenuTable::with(menu, [&](std::vector<MenuItem>& items) {
        const int at = MenuTable::find(items, item, (flags & MF_BYPOSITION) != 0);
        if (at < 0)
            return;
        exists = true;
        found = convert(items[static_cast<size_t>(at)].text);
    });
    if (!exists)
        return 0;
    // Without a buffer the full length is returned; otherwise the count copied, so maxCount 1
    // returns 0 with an empty string.
    if (!text || maxCount <= 0)
        return static_cast<int>(found.size());
    const size_t count = std::min<size_t>(found.size(), static_cast<size_t>(maxCount - 1));
    std::copy_n(found.data(), count, text);
    text[count] = 0;
    return static_cast<int>(count);
}

// Without a handler the menu is shown on stderr and nothing is chosen.
UINT defaultChoice(HMENU menu) {
    std::string line = "[popup menu]";
    MenuTable::with(menu, [&](std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            if (item.type == MF_SEPARATOR)
                continue;
            line += " " + Ansi::utf16ToUtf8(item.text);
            // MFS_GRAYED covers both MF_GRAYED and MF_DISABLED, so either bit tags the entry.
            if (item.state & MFS_GRAYED)
                line += " (grayed)";
            line += ";";
        }
    });
    std::fprintf(stderr, "%s nothing chosen\n", line.c_str());
    return 0;
}

} // namespace

HMENU CreatePopupMenu() {
    return MenuTable::create();
}

HMENU CreateMenu() {
    return MenuTable::create();
}

BOOL DestroyMenu(HMENU menu) {
    return MenuTable::destroy(menu) ? TRUE : FALSE;
}

BOOL IsMenu(HMENU menu) {
    return MenuTable::exists(menu) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    return appendMenu(menu, flags, idNewItem, newItem);
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
    return appendMenu(menu, flags, idNewItem, newItem);
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    return insertMenuItem(menu, item, byPosition, info);
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    return insertMenuItem(menu, item, byPosition, info);
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
    return getMenuItemInfo(menu, item, byPosition, info, toAnsi);
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
    return getMenuItemInfo(menu, item, byPosition, info, toWide);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    bool removed = false;
    MenuTable::with(menu, [&](std::vector<MenuItem>& items) {
        const int at = MenuTable::find(items, position, (flags & MF_BYPOSITION) != 0);
        if (at >= 0) {
            items.erase(items.begin() + at);
            removed = true;
        }
    });
    return removed ? TRUE : FALSE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    HMENU submenu = nullptr;
    bool removed = false;
    MenuTable::with(menu, [&](std::vector<MenuItem>& items) {
        const int at = MenuTable::find(items, position, (flags & MF_BYPOSITION) != 0);
        if (at >= 0) {
            submenu = items[static_cast<size_t>(at)].submenu;
            items.erase(items.begin() + at);
            removed = true;
        }
    });
    // The submenu is destroyed only after its entry is gone and the callback has returned;
    // RemoveMenu instead leaves it alive.
    if (submenu)
        MenuTable::destroy(submenu);
    return removed ? TRUE : FALSE;
}

BOOL EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable) {
    // The old enable bits, or -1, come back converted to BOOL.
    return changeState(menu, idEnableItem, enable, MF_GRAYED | MF_DISABLED, enable);
}

DWORD CheckMenuItem(HMENU menu, UINT idCheckItem, UINT check) {
    return static_cast<DWORD>(changeState(menu, idCheckItem, check, MF_CHECKED, check));
}

int GetMenuItemCount(HMENU menu) {
    // Stays -1 when the menu is unknown, since the callback never runs.
    int count = -1;
    MenuTable::with(menu,
                    [&](std::vector<MenuItem>& items) { count = static_cast<int>(items.size()); });
    return count;
}

UINT GetMenuItemID(HMENU menu, int position) {
    UINT id = static_cast<UINT>(-1);
    MenuTable::with(menu, [&](std::vector<MenuItem>& items) {
        // Popup entries and positions out of range give -1; the lookup here is always by index.
        if (position >= 0 && static_cast<size_t>(position) < items.size() &&
            !items[static_cast<size_t>(position)].submenu)
            id = items[static_cast<size_t>(position)].id;
    });
    return id;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    UINT state = static_cast<UINT>(-1);
    MenuTable::with(menu, [&](std::vector<MenuItem>& items) {
        const int at = MenuTable::find(items, id, (flags & MF_BYPOSITION) != 0);
        if (at >= 0) {
            const MenuItem& item = items[static_cast<size_t>(at)];
            // A grayed entry with a submenu gives MF_GRAYED | MF_POPUP, which is 0x11; -1 means no
            // such entry.
            state = item.state | item.type | (item.submenu ? MF_POPUP : 0);
        }
    });
    return state;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags) {
    return getMenuString(menu, item, text, maxCount, flags, toAnsi);
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int maxCount, UINT flags) {
    return getMenuString(menu, item, text, maxCount, flags, toWide);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
    if (!MenuTable::exists(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!owner || !sarnet::WindowTable::find(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The handler is copied out and called without the mutex, so it can install another handler
    // without waiting on this lock.
    SarnetPopupMenuHandler function = nullptr;
    void* context = nullptr;
    {
        std::lock_guard lock(handler().mutex);
        function = handler().function;
        context = handler().context;
    }
    UINT chosen = function ? function(context, menu, owner, x, y) : defaultChoice(menu);
    // Only an enabled command entry can be chosen.
    if (chosen != 0) {
        // Unknown ids, grayed or disabled entries and submenu entries all turn the choice into 0.
        const UINT state = GetMenuState(menu, chosen, MF_BYCOMMAND);
        if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED | MF_POPUP)))
            chosen = 0;
    }
    // With TPM_RETURNCMD the id is the result, 0 for none, and no WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // The command comes once the menu has closed, as a person's choice does.
    if (chosen != 0)
        PostMessageW(owner, WM_COMMAND, chosen, 0);
    return TRUE;
}

// reserved and rect are ignored; this forwards to TrackPopupMenuEx, which also ignores its
// TPMPARAMS.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

void SarnetSetPopupMenuHandler(SarnetPopupMenuHandler function, void* context) {
    std::lock_guard lock(handler().mutex);
    // A null function makes TrackPopupMenuEx fall back to defaultChoice.
    handler().function = function;
    handler().context = context;
}
