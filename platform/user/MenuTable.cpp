/*
 * Keeps every menu of the process in one map from handle to its list of entries, guarded by a
 * recursive mutex. create makes new handles, with hands a menu's entries to a callback under the
 * lock, destroy removes a menu together with its submenus, and find searches a single list of
 * entries.
 */
#include "platform/user/MenuTable.h"

#include "platform/base/Errors.h"
#include "platform/kernel/LastError.h"
#include "platform/user/Menu.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace sarnet {

namespace {

// The mutex is recursive so that destroy can call itself for submenus, and work run by with can
// call back into the table on the same thread, while the lock is held.
struct Menus {
    std::recursive_mutex mutex;
    std::map<HMENU, std::vector<MenuItem>> menus;
    // It is advanced by 4 before each use, so handles run 0x1004, 0x1008 and so on, and none of
    // them is null.
    std::uintptr_t next = 0x1000;
};

// The table is built on first use, and C++ makes that first construction thread-safe.
Menus& menus() {
    static Menus table;
    return table;
}

} // namespace

HMENU MenuTable::create() {
    Menus& table = menus();
    std::lock_guard lock(table.mutex);
    table.next += 4;
    auto* menu = reinterpret_cast<HMENU>(table.next);
    // operator[] inserts an empty entry list for the new handle.
    table.menus[menu];
    return menu;
}

bool MenuTable::destroy(HMENU menu) {
    Menus& table = menus();
    std::lock_guard lock(table.mutex);
    auto found = table.menus.find(menu);
    if (found == table.menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    // Entries are moved out and the menu is erased before the recursion, so a submenu that leads
    // back to an ancestor finds no entry and the recursion stops.
    std::vector<MenuItem> items = std::move(found->second);
    table.menus.erase(found);
    for (const MenuItem& item : items)
        if (item.submenu)
            destroy(item.submenu);
    return true;
}

bool MenuTable::exists(HMENU menu) {
    Menus& table = menus();
    std::lock_guard lock(table.mutex);
    return table.menus.count(menu) != 0;
}

bool MenuTable::with(HMENU menu, const std::function<void(std::vector<MenuItem>&)>& work) {
    Menus& table = menus();
    std::lock_guard lock(table.mutex);
    auto found = table.menus.find(menu);
    if (found == table.menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    work(found->second);
    return true;
}

int MenuTable::find(const std::vector<MenuItem>& items, UINT item, bool byPosition) {
    if (byPosition)
        return item < items.size() ? static_cast<int>(item) : -1;
    // Separators are skipped and the first match wins; submenus are not searched.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].type != MF_SEPARATOR && items[i].id == item)
            return static_cast<int>(i);
    return -1;
}

} // namespace sarnet
