// The popup menus of the page's process. Every menu is printed with its entries and what was
// chosen; the answers come from host.chooseMenu, one per menu in the order given: an entry's
// caption (without its "&" marks, in any case), its command identifier, or null for none. A
// menu without a waiting answer chooses nothing.
#pragma once

#include "platform/base/Types.h"

#include <deque>
#include <mutex>
#include <string>

namespace sarnet::host {

class PopupMenus {
public:
    PopupMenus();
    ~PopupMenus();
    PopupMenus(const PopupMenus&) = delete;
    PopupMenus& operator=(const PopupMenus&) = delete;

    void answerWithCaption(const std::string& caption);
    void answerWithCommand(UINT command);
    void answerWithNothing();

private:
    struct Answer {
        bool none = true;
        std::string caption;
        UINT command = 0;
    };

    static UINT handle(void* context, HMENU menu, HWND owner, int x, int y);
    UINT choose(HMENU menu);

    std::mutex m_mutex;
    std::deque<Answer> m_answers;
};

} // namespace sarnet::host
