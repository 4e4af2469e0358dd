// The globals a page script finds: ActiveXObject, console.log, alert, setTimeout,
// setInterval, clearTimeout, clearInterval, and the `host` object (exit, sleep, url, args,
// message boxes, and what a person does with the controls).
#pragma once

#include <duktape.h>

namespace sarnet::host {

class PageGlobals {
public:
    static void install(duk_context* ctx);

private:
    static duk_ret_t activeXObject(duk_context* ctx);
    static duk_ret_t consoleLog(duk_context* ctx);
    static duk_ret_t alert(duk_context* ctx);
    static duk_ret_t setTimeout(duk_context* ctx);
    static duk_ret_t setInterval(duk_context* ctx);
    static duk_ret_t clearTimer(duk_context* ctx);
    static duk_ret_t hostExit(duk_context* ctx);
    static duk_ret_t hostSleep(duk_context* ctx);
    static duk_ret_t hostOnMessageBox(duk_context* ctx);
    static duk_ret_t hostMessageBoxes(duk_context* ctx);

    static duk_ret_t addTimer(duk_context* ctx, bool repeat);
};

} // namespace sarnet::host
