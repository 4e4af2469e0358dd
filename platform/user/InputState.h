// The simulated screen and input devices shared by the whole process: screen size, cursor
// position and double-click time.
#pragma once

#include "platform/base/Types.h"

namespace sarnet {

class InputState {
public:
    static constexpr LONG kDefaultScreenWidth = 1280;
    static constexpr LONG kDefaultScreenHeight = 1024;
    static constexpr UINT kDefaultDoubleClickTime = 500;

    static SIZE screen();
    // Non-positive sizes restore the default.
    static void setScreen(LONG width, LONG height);
    static POINT cursor();
    // Clipped to the screen.
    static void setCursor(LONG x, LONG y);
    static UINT doubleClickTime();
    // 0 restores the default; longer than 5 seconds is cut to 5 seconds.
    static void setDoubleClickTime(UINT milliseconds);
};

} // namespace sarnet
