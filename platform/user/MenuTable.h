// The process's menus by handle: each menu is a list of entries, read and changed under the
// table's lock, so that menus may be used from any thread.
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace sarnet {

struct MenuItem {
    UINT id = 0;
    UINT type = 0;  // MFT_STRING or MFT_SEPARATOR
    UINT state = 0; // MFS_* bits
    HMENU submenu = nullptr;
    ULONG_PTR data = 0;
    std::u16string text;
};

class MenuTable {
public:
    static HMENU create();
    // Destroys the menu and its submenus; false when it is no menu.
    static bool destroy(HMENU menu);
    static bool exists(HMENU menu);
    // Runs `work` on the menu's entries under the lock; false (last error
    // ERROR_INVALID_MENU_HANDLE) when it is no menu.
    static bool with(HMENU menu, const std::function<void(std::vector<MenuItem>&)>& work);
    // The position of an entry named by position or by command identifier, or -1.
    static int find(const std::vector<MenuItem>& items, UINT item, bool byPosition);
};

} // namespace sarnet
