// The header of every WM_NOTIFY notification: who sends it and which notification it is.
#pragma once

#include "platform/user/Messages.h"

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;
