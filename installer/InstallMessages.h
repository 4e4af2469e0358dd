// What the installer worker tells the control's window: the window messages it sends with
// SendMessageA and the message numbers it reports with WM_INSTALL_MESSAGE. The numbers are also
// the indexes of the language texts and the values of InstallStatus.
#pragma once

#include "platform/base/Types.h"

#include <string>

// Window messages, WM_USER (0x400) and up.
constexpr UINT WM_INSTALL_SCRIPT_REQUESTED = 0x0400 + 50; // before the server's script is read
constexpr UINT WM_INSTALL_SCRIPT_RECEIVED = 0x0400 + 51;  // after its text has been taken
constexpr UINT WM_INSTALL_DECIDED = 0x0400 + 52;
constexpr UINT WM_INSTALL_PROGRESS_START = 0x0400 + 54;
constexpr UINT WM_INSTALL_PROGRESS = 0x0400 + 55;
constexpr UINT WM_INSTALL_REGISTERING = 0x0400 + 57;
constexpr UINT WM_INSTALL_MESSAGE = 0x0400 + 59;
constexpr UINT WM_INSTALL_FINISHED = 0x0400 + 60;

// Message numbers sent with WM_INSTALL_MESSAGE; transfers return the same numbers.
enum InstallMessage : WORD {
    INSTALL_MSG_SIZE_MISMATCH = 0,
    INSTALL_MSG_UP_TO_DATE = 14,
    INSTALL_MSG_FAILED = 18,
    INSTALL_MSG_UNREGISTER_FAILED = 19,
    INSTALL_MSG_DELETE_FAILED = 20,
    INSTALL_MSG_INVALID_COMPONENTS = 21,
    INSTALL_MSG_REGISTER_FAILED = 22,
    INSTALL_MSG_DISK_SPACE = 23,
    INSTALL_MSG_SERVER_CHECK_FAILED = 24,
    INSTALL_MSG_OPEN_URL_FAILED = 25,
    INSTALL_MSG_NO_DATA = 26,
    INSTALL_MSG_WRITE_FAILED = 27,
    INSTALL_MSG_OUT_OF_MEMORY = 28,
    INSTALL_MSG_REGSVR_START_FAILED = 29,
    INSTALL_MSG_CABINET_FAILED = 30,
    INSTALL_MSG_NOT_WRITABLE = 40,
};

// Sends WM_INSTALL_MESSAGE with `number` and `detail` (may be null) to `window` and waits until
// the window has handled it, so the detail text stays valid throughout. No window, no message.
void SendInstallMessage(HWND window, WORD number, const char* detail = nullptr);
void SendInstallMessage(HWND window, WORD number, const std::string& detail);
