/*
 * Checks a message box's style and owner, converts its caption and text to UTF-8, and passes them
 * to MessageBoxHandler, which answers the box. It also wraps a C callback and its context so they
 * can be installed as that answerer.
 */
#include "platform/user/MessageBox.h"

#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"
#include "platform/user/MessageBoxHandler.h"
#include "platform/user/WindowTable.h"

using sarnet::Ansi;
using sarnet::MessageBoxHandler;

namespace {

// Only the button-type nibble is checked, so values 0x7 through 0xF fail. A null owner is allowed;
// any other owner must be a known window.
bool validBox(HWND owner, UINT type) {
    if ((type & MB_TYPEMASK) > MB_CANCELTRYCONTINUE) {
        SetLastError(ERROR_INVALID_MSGBOX_STYLE);
        return false;
    }
    if (owner != nullptr && !sarnet::WindowTable::find(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

// A box without a caption is titled "Error".
constexpr const char* kDefaultCaption = "Error";

} // namespace

// An invalid box returns 0 with the last error set, and a null text shows as empty.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!validBox(owner, type))
        return 0;
    return MessageBoxHandler::show(owner,
                                   caption != nullptr ? Ansi::toUtf8(caption) : kDefaultCaption,
                                   text != nullptr ? Ansi::toUtf8(text) : std::string(), type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (!validBox(owner, type))
        return 0;
    return MessageBoxHandler::show(
        owner, caption != nullptr ? Ansi::utf16ToUtf8(caption) : kDefaultCaption,
        text != nullptr ? Ansi::utf16ToUtf8(text) : std::string(), type);
}

void SarnetSetMessageBoxHandler(SarnetMessageBoxHandler handler, void* context) {
    if (handler == nullptr) {
        MessageBoxHandler::install(nullptr);
        return;
    }
    // The lambda keeps the callback and its context by value; the strings handed to the callback
    // are valid only during the call.
    MessageBoxHandler::install([handler, context](HWND owner, const std::string& caption,
                                                  const std::string& text, UINT type) {
        return handler(context, owner, caption.c_str(), text.c_str(), type);
    });
}
