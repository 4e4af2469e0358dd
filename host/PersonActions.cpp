#include "host/PersonActions.h"

#include "host/PageHost.h"
#include "host/ScriptError.h"
#include "platform/user/Messages.h"
#include "platform/user/Windowing.h"

#include <algorithm>
#include <cctype>

namespace sarnet::host {

namespace {

// Virtual-key codes of the named keys.
constexpr std::pair<const char*, UINT> kKeys[] = {
    {"backspace", 0x08}, {"tab", 0x09},    {"enter", 0x0D},  {"return", 0x0D},   {"shift", 0x10},
    {"control", 0x11},   {"ctrl", 0x11},   {"alt", 0x12},    {"escape", 0x1B},   {"esc", 0x1B},
    {"space", 0x20},     {"pageup", 0x21}, {"prior", 0x21},  {"pagedown", 0x22}, {"next", 0x22},
    {"end", 0x23},       {"home", 0x24},   {"left", 0x25},   {"up", 0x26},       {"right", 0x27},
    {"down", 0x28},      {"insert", 0x2D}, {"delete", 0x2E}, {"apps", 0x5D},
};

LPARAM point(LONG x, LONG y) {
    return static_cast<LPARAM>((static_cast<DWORD>(y) << 16) | (static_cast<DWORD>(x) & 0xFFFF));
}

// The window a person's action goes to: the control's own window.
HWND targetWindow(duk_context* ctx, const char* action) {
    ControlSite* site = PageHost::current().siteOf(ctx, 0);
    HWND window = site ? site->controlWindow() : nullptr;
    if (!window) {
        ScriptError(std::string("host.") + action +
                    " needs a control of this page that is active in its own window")
            .push(ctx);
    }
    return window;
}

} // namespace

void PersonActions::install(duk_context* ctx) {
    const std::pair<const char*, duk_c_function> functions[] = {
        {"click", click},   {"doubleClick", doubleClick}, {"rightClick", rightClick},
        {"key", key},       {"clickHeader", clickHeader}, {"chooseMenu", chooseMenu},
        {"render", render},
    };
    for (const auto& [name, function] : functions) {
        duk_push_c_function(ctx, function, DUK_VARARGS);
        duk_put_prop_string(ctx, -2, name);
    }
}

UINT PersonActions::virtualKey(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [text, code] : kKeys)
        if (lower == text)
            return code;
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(lower[0])));
    if (lower.size() >= 2 && lower[0] == 'f' &&
        std::all_of(lower.begin() + 1, lower.end(), [](char c) { return std::isdigit(c); })) {
        const int number = std::stoi(lower.substr(1));
        if (number >= 1 && number <= 24)
            return static_cast<UINT>(0x70 + number - 1);
    }
    return 0;
}

duk_ret_t PersonActions::mouse(duk_context* ctx, int clicks, bool right) {
    const char* action = right ? "rightClick" : clicks == 2 ? "doubleClick" : "click";
    HWND window = targetWindow(ctx, action);
    if (!window)
        return duk_throw(ctx);
    // Rows are the list's lines below its header; without the list's geometry the click goes
    // to the row's line at the usual row height.
    const LONG row = duk_is_number(ctx, 1) ? duk_get_int(ctx, 1) : 0;
    const LONG x = 8;
    const LONG y = 24 + row * 17 + 8;
    const UINT down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    const UINT up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
    const WPARAM buttons = right ? MK_RBUTTON : MK_LBUTTON;
    SendMessageW(window, down, buttons, point(x, y));
    SendMessageW(window, up, 0, point(x, y));
    if (clicks == 2) {
        SendMessageW(window, WM_LBUTTONDBLCLK, buttons, point(x, y));
        SendMessageW(window, up, 0, point(x, y));
    }
    if (right) {
        POINT screen{x, y};
        ClientToScreen(window, &screen);
        SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                     point(screen.x, screen.y));
    }
    return 0;
}

duk_ret_t PersonActions::click(duk_context* ctx) {
    return mouse(ctx, 1, false);
}

duk_ret_t PersonActions::doubleClick(duk_context* ctx) {
    return mouse(ctx, 2, false);
}

duk_ret_t PersonActions::rightClick(duk_context* ctx) {
    return mouse(ctx, 1, true);
}

duk_ret_t PersonActions::key(duk_context* ctx) {
    HWND window = targetWindow(ctx, "key");
    if (!window)
        return duk_throw(ctx);
    UINT code = 0;
    if (duk_is_string(ctx, 1)) {
        code = virtualKey(duk_get_string(ctx, 1));
    } else if (duk_is_number(ctx, 1)) {
        code = static_cast<UINT>(duk_get_int(ctx, 1));
    }
    if (code == 0) {
        duk_dup(ctx, 1);
        ScriptError(std::string("host.key: unknown key ") + duk_safe_to_string(ctx, -1)).push(ctx);
        return duk_throw(ctx);
    }
    SendMessageW(window, WM_KEYDOWN, code, 1);
    SendMessageW(window, WM_KEYUP, code, static_cast<LPARAM>(0xC0000001u));
    return 0;
}

duk_ret_t PersonActions::clickHeader(duk_context* ctx) {
    HWND window = targetWindow(ctx, "clickHeader");
    if (!window)
        return duk_throw(ctx);
    const LONG column = duk_is_number(ctx, 1) ? duk_get_int(ctx, 1) : 0;
    const LONG x = column * 100 + 8;
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point(x, 8));
    SendMessageW(window, WM_LBUTTONUP, 0, point(x, 8));
    return 0;
}

duk_ret_t PersonActions::chooseMenu(duk_context* ctx) {
    ScriptError("host.chooseMenu: popup menus cannot be answered by this host yet").push(ctx);
    return duk_throw(ctx);
}

duk_ret_t PersonActions::render(duk_context* ctx) {
    ControlSite* site = PageHost::current().siteOf(ctx, 0);
    HWND window = site ? site->controlWindow() : nullptr;
    if (!window) {
        duk_push_string(ctx, "");
        return 1;
    }
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    duk_push_string(ctx, text);
    return 1;
}

} // namespace sarnet::host
