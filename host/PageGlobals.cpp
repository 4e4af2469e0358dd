/*
 * Installs the page script's globals and implements them as Duktape C functions that reach the
 * page through PageHost::current(). ActiveXObject creates controls, the timer functions go to the
 * page's timer table, console.log and alert print to stdout, and host exposes exit, sleep, the
 * message-box handler and record, the URL and the arguments. Each function reads its arguments
 * from the value stack by index and returns 1 when it leaves a result on top, 0 otherwise.
 */
#include "host/PageGlobals.h"

#include "host/PageHost.h"
#include "host/PersonActions.h"
#include "host/ScriptError.h"

#include <cstdio>
#include <string>

namespace sarnet::host {

namespace {

// Target of duk_safe_call, so a failing encode, as of a cyclic object, comes back as an error
// value instead of a throw.
duk_ret_t encodeJson(duk_context* ctx, void*) {
    duk_json_encode(ctx, -1);
    return 1;
}

// A value as console.log shows it: text as it is, objects and arrays as JSON.
std::string shown(duk_context* ctx, duk_idx_t index) {
    if (duk_is_object(ctx, index) && !duk_is_function(ctx, index) && !duk_is_error(ctx, index)) {
        duk_dup(ctx, index);
        // With one argument and one result, the stack then holds either the JSON text or the error
        // in place of the duplicate, so each path pops exactly one value.
        if (duk_safe_call(ctx, encodeJson, nullptr, 1, 1) == DUK_EXEC_SUCCESS &&
            duk_is_string(ctx, -1)) {
            std::string text = duk_get_string(ctx, -1);
            duk_pop(ctx);
            return text;
        }
        duk_pop(ctx);
    }
    // Strings, numbers, functions, errors and failed encodings are shown by safe string coercion,
    // so {a:1} prints as {"a":1} while "hi" prints as hi.
    duk_dup(ctx, index);
    std::string text = duk_safe_to_string(ctx, -1);
    duk_pop(ctx);
    return text;
}

// The target object must be on top of the stack; the function is stored on it under `name`.
void putFunction(duk_context* ctx, const char* name, duk_c_function function, duk_idx_t args) {
    duk_push_c_function(ctx, function, args);
    duk_put_prop_string(ctx, -2, name);
}

} // namespace

void PageGlobals::install(duk_context* ctx) {
    PageHost& page = PageHost::current();
    // The global object stays at the bottom while each nested object is built on top of it;
    // duk_put_prop_string then stores it into the object below and pops it.
    duk_push_global_object(ctx);
    putFunction(ctx, "ActiveXObject", activeXObject, 1);
    putFunction(ctx, "alert", alert, 1);
    putFunction(ctx, "setTimeout", setTimeout, DUK_VARARGS);
    putFunction(ctx, "setInterval", setInterval, DUK_VARARGS);
    putFunction(ctx, "clearTimeout", clearTimer, 1);
    // Both clear functions share one C function, since timeouts and intervals draw their ids from
    // the same timer table.
    putFunction(ctx, "clearInterval", clearTimer, 1);

    duk_push_object(ctx);
    putFunction(ctx, "log", consoleLog, DUK_VARARGS);
    putFunction(ctx, "error", consoleLog, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, "console");

    duk_push_object(ctx);
    putFunction(ctx, "exit", hostExit, 1);
    putFunction(ctx, "sleep", hostSleep, 1);
    putFunction(ctx, "onMessageBox", hostOnMessageBox, 1);
    putFunction(ctx, "messageBoxes", hostMessageBoxes, 0);
    duk_push_string(ctx, page.options().url.c_str());
    duk_put_prop_string(ctx, -2, "url");
    duk_push_array(ctx);
    duk_uarridx_t i = 0;
    for (const std::string& argument : page.options().arguments) {
        duk_push_string(ctx, argument.c_str());
        duk_put_prop_index(ctx, -2, i++);
    }
    duk_put_prop_string(ctx, -2, "args");
    // Called while the host object is on top of the stack.
    PersonActions::install(ctx);
    duk_put_prop_string(ctx, -2, "host");
    duk_pop(ctx);
}

duk_ret_t PageGlobals::activeXObject(duk_context* ctx) {
    if (!duk_is_string(ctx, 0)) {
        ScriptError("ActiveXObject needs a program identifier").push(ctx);
        return duk_throw(ctx);
    }
    bool ok = false;
    {
        const std::string progId = duk_get_string(ctx, 0);
        ok = PageHost::current().createObject(ctx, progId);
    }
    // On failure createObject has left the error on the stack, so it is thrown as is.
    if (!ok)
        return duk_throw(ctx);
    return 1;
}

duk_ret_t PageGlobals::consoleLog(duk_context* ctx) {
    {
        std::string line;
        const duk_idx_t count = duk_get_top(ctx);
        for (duk_idx_t i = 0; i < count; ++i) {
            if (i > 0)
                line += ' ';
            line += shown(ctx, i);
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    return 0;
}

duk_ret_t PageGlobals::alert(duk_context* ctx) {
    {
        const std::string text = duk_is_undefined(ctx, 0) ? std::string() : shown(ctx, 0);
        std::printf("[alert] %s\n", text.c_str());
        std::fflush(stdout);
    }
    return 0;
}

duk_ret_t PageGlobals::addTimer(duk_context* ctx, bool repeat) {
    const duk_idx_t count = duk_get_top(ctx);
    if (count < 1 || !(duk_is_function(ctx, 0) || duk_is_string(ctx, 0))) {
        ScriptError(std::string(repeat ? "setInterval" : "setTimeout") +
                    " needs a function or code text")
            .push(ctx);
        return duk_throw(ctx);
    }
    // The delay is coerced, so "50" counts as 50, and the values from index 2 on go to the
    // callback. For setTimeout(f, 100, a, b) the count is 4, the delay 100 and extra 2.
    const double delay = count >= 2 ? duk_to_number(ctx, 1) : 0;
    const duk_idx_t extra = count > 2 ? count - 2 : 0;
    const int id = PageHost::current().timers().add(0, 2, extra, delay, repeat);
    duk_push_int(ctx, id);
    return 1;
}

duk_ret_t PageGlobals::setTimeout(duk_context* ctx) {
    return addTimer(ctx, false);
}

duk_ret_t PageGlobals::setInterval(duk_context* ctx) {
    return addTimer(ctx, true);
}

duk_ret_t PageGlobals::clearTimer(duk_context* ctx) {
    // A non-number id is ignored.
    if (duk_is_number(ctx, 0))
        PageHost::current().timers().remove(duk_get_int(ctx, 0));
    return 0;
}

duk_ret_t PageGlobals::hostExit(duk_context* ctx) {
    // A missing or non-number code exits with 0.
    const int code = duk_is_number(ctx, 0) ? duk_get_int(ctx, 0) : 0;
    PageHost::current().exit(code);
    // Unwinds the running script code; the host does not report it.
    duk_push_error_object_raw(ctx, DUK_ERR_ERROR, nullptr, 0, "host.exit(%d)", code);
    return duk_throw(ctx);
}

duk_ret_t PageGlobals::hostSleep(duk_context* ctx) {
    const double ms = duk_is_number(ctx, 0) ? duk_get_number(ctx, 0) : 0;
    // The wait is capped at 3600000 ms, one hour; 5000.7 waits 5000 ms, and zero, negative or
    // non-number values return at once.
    if (ms > 0)
        PageHost::current().pumpFor(static_cast<DWORD>(ms < 3600000 ? ms : 3600000));
    return 0;
}

duk_ret_t PageGlobals::hostOnMessageBox(duk_context* ctx) {
    // Argument 0 goes to setHandler, so a non-function removes the current handler.
    PageHost::current().messageBoxes().setHandler(0);
    return 0;
}

duk_ret_t PageGlobals::hostMessageBoxes(duk_context* ctx) {
    PageHost::current().messageBoxes().push(ctx);
    return 1;
}

} // namespace sarnet::host
