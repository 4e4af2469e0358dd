/*
 * Forwards installer messages to a window through SendMessageA, passing the detail string's
 * pointer as lParam and skipping a null window.
 */
#include "installer/InstallMessages.h"

#include "platform/user/Messages.h"

void SendInstallMessage(HWND window, WORD number, const char* detail) {
    if (window == nullptr) {
        return;
    }
    SendMessageA(window, WM_INSTALL_MESSAGE, number, reinterpret_cast<LPARAM>(detail));
}

void SendInstallMessage(HWND window, WORD number, const std::string& detail) {
    SendInstallMessage(window, number, detail.c_str());
}
