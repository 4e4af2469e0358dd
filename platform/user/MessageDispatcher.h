// Delivers messages to window procedures: a direct call on the window's own thread, a call
// handed to the owner's queue from any other thread. Strings in the messages that carry them
// are converted when the caller's character set differs from the procedure's.
#pragma once

#include "platform/user/Window.h"

namespace sarnet {

class MessageDispatcher {
public:
    static LRESULT callProc(WNDPROC proc, bool procUnicode, HWND hwnd, UINT msg, WPARAM wParam,
                            LPARAM lParam, bool fromUnicode);
    // Calls the window's current procedure on this thread.
    static LRESULT call(Window& window, UINT msg, WPARAM wParam, LPARAM lParam, bool fromUnicode);
    // Sends and waits for the result. False with the last error set when the window is gone,
    // its thread has ended, or `milliseconds` (INFINITE for no limit) passed first.
    static bool send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool fromUnicode,
                     UINT flags, DWORD milliseconds, LRESULT& result);
    // SendMessage: 0 when the message could not be delivered.
    static LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool fromUnicode);

private:
    static LRESULT callConverted(WNDPROC proc, bool procUnicode, HWND hwnd, UINT msg, WPARAM wParam,
                                 LPARAM lParam);
};

} // namespace sarnet
