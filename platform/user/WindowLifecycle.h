// Creating and destroying windows, with the messages that go with both.
#pragma once

#include "platform/user/WindowClassTable.h"

namespace sarnet {

class WindowLifecycle {
public:
    struct Request {
        DWORD exStyle = 0;
        WindowClassTable::Key classKey;
        const void* className = nullptr;  // as the caller gave it, for CREATESTRUCT
        const void* windowName = nullptr; // likewise
        DWORD style = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        HWND parent = nullptr;
        HMENU menu = nullptr;
        HINSTANCE instance = nullptr;
        LPVOID param = nullptr;
        bool unicode = false;
    };

    static HWND create(const Request& request);
    static bool destroy(HWND hwnd);

private:
    static void sendDestroy(HWND hwnd);
    static void release(HWND hwnd);
};

} // namespace sarnet
