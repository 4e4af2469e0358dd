// What a person does with the page's controls, as `host` functions: clicks on rows and
// headers, key presses, the answer to the next popup menu, and a control shown as text.
// Each action becomes the window messages a real click or key press would send to the
// control's window, handled on the page's thread before the function returns.
#pragma once

#include "platform/base/Types.h"

#include <duktape.h>

#include <string>

namespace sarnet::host {

class PersonActions {
public:
    // Adds the functions to the `host` object at the top of the stack.
    static void install(duk_context* ctx);

    // The virtual-key code of a key name ("Down", "Enter", "F1", "A", ...), or 0.
    static UINT virtualKey(const std::string& name);

private:
    static duk_ret_t click(duk_context* ctx);
    static duk_ret_t doubleClick(duk_context* ctx);
    static duk_ret_t rightClick(duk_context* ctx);
    static duk_ret_t key(duk_context* ctx);
    static duk_ret_t clickHeader(duk_context* ctx);
    static duk_ret_t chooseMenu(duk_context* ctx);
    static duk_ret_t render(duk_context* ctx);

    static duk_ret_t mouse(duk_context* ctx, UINT kind, const char* action);
};

} // namespace sarnet::host
