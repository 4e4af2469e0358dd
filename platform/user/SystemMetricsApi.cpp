// Metrics of the simulated screen, the simulated cursor and the double-click time.
#include "platform/user/Windowing.h"

#include "platform/kernel/LastError.h"
#include "platform/user/InputState.h"

using sarnet::InputState;

// Screen sizes are read from InputState on every call, so a SarnetSetScreenSize takes effect at
// the next query; all other sizes are fixed pixel values.
int GetSystemMetrics(int index) {
    const SIZE screen = InputState::screen();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED:
    case SM_CXVIRTUALSCREEN:
        return screen.cx;
    case SM_CYSCREEN:
    case SM_CYMAXIMIZED:
    case SM_CYVIRTUALSCREEN:
        return screen.cy;
    case SM_CYFULLSCREEN:
        // For example, a 1024x768 screen reports 748 here.
        return screen.cy - 20; // less the caption
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 17;
    case SM_CYCAPTION:
    case SM_CYMENU:
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_MOUSEPRESENT:
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    default:
        return 0; // includes SM_SWAPBUTTON, SM_XVIRTUALSCREEN, SM_REMOTESESSION
    }
}

BOOL GetCursorPos(LPPOINT point) {
    // A null output pointer fails with ERROR_NOACCESS instead of being dereferenced.
    if (point == nullptr) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    *point = InputState::cursor();
    return TRUE;
}

// Reports success unconditionally; the position is handed to InputState as given.
BOOL SetCursorPos(int x, int y) {
    InputState::setCursor(x, y);
    return TRUE;
}

UINT GetDoubleClickTime() {
    return InputState::doubleClickTime();
}

// Always returns TRUE; the new time is what later GetDoubleClickTime calls return.
BOOL SetDoubleClickTime(UINT milliseconds) {
    InputState::setDoubleClickTime(milliseconds);
    return TRUE;
}

// Sets the simulated screen that GetSystemMetrics reports for the screen-sized indexes.
void SarnetSetScreenSize(int width, int height) {
    InputState::setScreen(width, height);
}
