// A registered window class: what every window of the class starts with.
#pragma once

#include "platform/user/Messages.h"

#include <string>

namespace sarnet {

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    bool unicode = false; // registered with the W call: its procedure takes UTF-16 strings
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

} // namespace sarnet
