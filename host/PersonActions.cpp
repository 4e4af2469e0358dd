/*
 * Gives scripts functions that act on a page control as a person would. Each looks up the control
 * site PageHost finds for argument 0 and takes its window; the list actions also need the list
 * view that is either that window or the child at its centre. The row, column or key is then
 * handed to the platform's click and key simulation. Failures are pushed as ScriptError objects
 * inside an inner block and thrown only after that block closes, so no C++ string is alive when
 * duk_throw unwinds. chooseMenu only queues an answer with PopupMenus for a later menu, and render
 * returns text instead of acting.
 */
#include "host/PersonActions.h"

#include "host/PageHost.h"
#include "host/ScriptError.h"
#include "platform/comctl/CommCtrl.h"
#include "platform/nls/Ansi.h"
#include "platform/user/Gdi.h"
#include "platform/user/Input.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

namespace sarnet::host {

namespace {

// Virtual-key codes of the named keys.
constexpr std::pair<const char*, UINT> kKeys[] = {
    {"backspace", VK_BACK}, {"tab", VK_TAB},         {"enter", VK_RETURN},  {"return", VK_RETURN},
    {"shift", VK_SHIFT},    {"control", VK_CONTROL}, {"ctrl", VK_CONTROL},  {"alt", VK_MENU},
    {"escape", VK_ESCAPE},  {"esc", VK_ESCAPE},      {"space", VK_SPACE},   {"pageup", VK_PRIOR},
    {"prior", VK_PRIOR},    {"pagedown", VK_NEXT},   {"next", VK_NEXT},     {"end", VK_END},
    {"home", VK_HOME},      {"left", VK_LEFT},       {"up", VK_UP},         {"right", VK_RIGHT},
    {"down", VK_DOWN},      {"insert", VK_INSERT},   {"delete", VK_DELETE}, {"apps", 0x5D},
};

// A null window is never a list, and a class name longer than the 64-byte buffer is cut short, so
// it never equals WC_LISTVIEWA.
bool isListView(HWND window) {
    char name[64] = {};
    return window && GetClassNameA(window, name, sizeof name) > 0 &&
           std::strcmp(name, WC_LISTVIEWA) == 0;
}

// The control's own window, with an error pushed when the object has none.
HWND controlWindow(duk_context* ctx, const char* action) {
    // Argument 0 is the control object; a missing site and a site without its own window end the
    // same way, with the error left on the stack and nullptr returned.
    ControlSite* site = PageHost::current().siteOf(ctx, 0);
    HWND window = site ? site->controlWindow() : nullptr;
    if (!window) {
        ScriptError(std::string("host.") + action +
                    " needs a control of this page that is active in a window of its own")
            .push(ctx);
    }
    return window;
}

// The list a control shows: its own window or the window in the middle of it.
HWND listOf(HWND control) {
    if (isListView(control))
        return control;
    RECT client{};
    GetClientRect(control, &client);
    // ChildWindowFromPoint returns the control itself when no child covers the centre, and the
    // control, having failed the test above, then gives nullptr.
    HWND inner = ChildWindowFromPoint(
        control, POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2});
    return isListView(inner) ? inner : nullptr;
}

HWND listWindow(duk_context* ctx, const char* action) {
    HWND control = controlWindow(ctx, action);
    if (!control)
        return nullptr;
    HWND list = listOf(control);
    if (!list)
        ScriptError(std::string("host.") + action + " needs a control that shows a list").push(ctx);
    return list;
}

// The text a control painted: its text records, line by line from top to bottom.
std::string paintedText(ControlSite& site) {
    // The control draws into a memory DC, and the text is read back through that DC's text
    // records, not from pixels.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return {};
    std::string text;
    if (SUCCEEDED(site.draw(dc))) {
        // The map orders pieces by y, then x, so iteration runs line by line and left to right;
        // records at the very same point are joined into one piece.
        std::map<std::pair<int, int>, std::u16string> pieces; // (y, x) -> text
        const int count = SarnetGetTextRecordCount(dc);
        for (int i = 0; i < count; ++i) {
            SARNET_TEXT_RECORD record{};
            if (SarnetGetTextRecord(dc, i, &record) && record.text)
                pieces[{record.y, record.x}] +=
                    std::u16string(record.text, static_cast<size_t>(record.length));
        }
        // Example: records at (y 10, x 5) "Name", (10, 60) "Size" and (30, 5) "a.txt" give "Name
        // Size", a line break, then "a.txt"; the same y is joined with a space, and a new y starts
        // a new line.
        int line = -1;
        for (const auto& [position, piece] : pieces) {
            if (line != -1)
                text += position.first == line ? " " : "\n";
            line = position.first;
            text += Ansi::utf16ToUtf8(piece);
        }
    }
    DeleteDC(dc);
    return text;
}

} // namespace

void PersonActions::install(duk_context* ctx) {
    const std::pair<const char*, duk_c_function> functions[] = {
        {"click", click},   {"doubleClick", doubleClick}, {"rightClick", rightClick},
        {"key", key},       {"clickHeader", clickHeader}, {"chooseMenu", chooseMenu},
        {"render", render},
    };
    for (const auto& [name, function] : functions) {
        // DUK_VARARGS lets each function read its own arguments; -2 is the host object, below the
        // function just pushed.
        duk_push_c_function(ctx, function, DUK_VARARGS);
        duk_put_prop_string(ctx, -2, name);
    }
}

// Names match in any case. Example: "Down" is found in the table; "a" gives 'A' (0x41) and "7"
// gives '7' (0x37), the codes Windows uses for letter and digit keys; "F12" gives VK_F1 + 11;
// "F0", "F25" and "F123" give 0.
UINT PersonActions::virtualKey(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [text, code] : kKeys)
        if (lower == text)
            return code;
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(lower[0])));
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' &&
        std::all_of(lower.begin() + 1, lower.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Only one or two digits reach stoi, so it cannot fail or overflow.
        const int number = std::stoi(lower.substr(1));
        if (number >= 1 && number <= 24)
            return static_cast<UINT>(VK_F1 + number - 1);
    }
    return 0;
}

duk_ret_t PersonActions::mouse(duk_context* ctx, UINT kind, const char* action) {
    bool ok = false;
    {
        HWND list = listWindow(ctx, action);
        if (list) {
            // A row argument that is not a number becomes -1 and is passed on as is.
            const int row = duk_is_number(ctx, 1) ? duk_get_int(ctx, 1) : -1;
            ok = SarnetListViewClickItem(list, row, kind) != FALSE;
            if (!ok)
                ScriptError(std::string("host.") + action + ": the list has no row " +
                            std::to_string(row))
                    .push(ctx);
        }
    }
    if (!ok)
        return duk_throw(ctx);
    return 0;
}

duk_ret_t PersonActions::click(duk_context* ctx) {
    return mouse(ctx, SARNET_CLICK_LEFT, "click");
}

duk_ret_t PersonActions::doubleClick(duk_context* ctx) {
    return mouse(ctx, SARNET_CLICK_DOUBLE, "doubleClick");
}

duk_ret_t PersonActions::rightClick(duk_context* ctx) {
    return mouse(ctx, SARNET_CLICK_RIGHT, "rightClick");
}

duk_ret_t PersonActions::key(duk_context* ctx) {
    bool ok = false;
    {
        HWND control = controlWindow(ctx, "key");
        if (control) {
            UINT code = 0;
            if (duk_is_string(ctx, 1))
                code = virtualKey(duk_get_string(ctx, 1));
            else if (duk_is_number(ctx, 1))
                code = static_cast<UINT>(duk_get_int(ctx, 1));
            // Code 0 means the name was unknown or the argument was neither string nor number;
            // codes above 0xFE lie outside the virtual-key range, so a number such as 300 is
            // refused too.
            if (code == 0 || code > 0xFE) {
                // The argument is echoed through duk_safe_to_string, which does not throw even for
                // a value whose own conversion would.
                duk_dup(ctx, 1);
                const std::string name = duk_safe_to_string(ctx, -1);
                duk_pop(ctx);
                ScriptError("host.key: unknown key \"" + name + "\"").push(ctx);
            } else {
                // The key goes where a person's focus is: the list when the control shows one.
                HWND list = listOf(control);
                ok = SarnetSimulateKey(list ? list : control, code) != FALSE;
                if (!ok)
                    ScriptError("host.key: the key press did not arrive").push(ctx);
            }
        }
    }
    if (!ok)
        return duk_throw(ctx);
    return 0;
}

duk_ret_t PersonActions::clickHeader(duk_context* ctx) {
    bool ok = false;
    {
        HWND list = listWindow(ctx, "clickHeader");
        if (list) {
            const int column = duk_is_number(ctx, 1) ? duk_get_int(ctx, 1) : -1;
            ok = SarnetListViewClickHeader(list, column, SARNET_CLICK_LEFT) != FALSE;
            if (!ok)
                ScriptError("host.clickHeader: the list has no column " + std::to_string(column))
                    .push(ctx);
        }
    }
    if (!ok)
        return duk_throw(ctx);
    return 0;
}

duk_ret_t PersonActions::chooseMenu(duk_context* ctx) {
    PopupMenus& menus = PageHost::current().popupMenus();
    // Order matters: a non-empty string is a caption, while null, undefined and the empty string
    // all queue an answer of nothing; any other type is an error.
    if (duk_is_number(ctx, 0)) {
        // The answer waits in the queue for the next popup menu; nothing is shown or clicked now.
        menus.answerWithCommand(static_cast<UINT>(duk_get_uint(ctx, 0)));
    } else if (duk_is_string(ctx, 0) && std::string(duk_get_string(ctx, 0)) != "") {
        menus.answerWithCaption(duk_get_string(ctx, 0));
    } else if (duk_is_null_or_undefined(ctx, 0) || duk_is_string(ctx, 0)) {
        menus.answerWithNothing();
    } else {
        ScriptError("host.chooseMenu needs an entry's caption, its command number or null")
            .push(ctx);
        return duk_throw(ctx);
    }
    return 0;
}

duk_ret_t PersonActions::render(duk_context* ctx) {
    std::string text;
    {
        ControlSite* site = PageHost::current().siteOf(ctx, 0);
        HWND window = site ? site->controlWindow() : nullptr;
        // Unlike the actions, render throws nothing: a missing site or window just gives an empty
        // string.
        HWND list = window ? listOf(window) : nullptr;
        if (list) {
            // Two calls: the first, with no buffer, gets the length; the second fills a buffer one
            // longer for the terminator, which is then trimmed off.
            const int length = SarnetListViewGetText(list, nullptr, 0);
            if (length > 0) {
                std::u16string wide(static_cast<size_t>(length) + 1, u'\0');
                SarnetListViewGetText(list, wide.data(), length + 1);
                wide.resize(static_cast<size_t>(length));
                text = Ansi::utf16ToUtf8(wide);
            }
        } else if (site) {
            text = paintedText(*site);
            // Only when the control painted no text and has a window is its caption used, at most
            // 1023 bytes of it.
            if (text.empty() && window) {
                char caption[1024] = {};
                GetWindowTextA(window, caption, sizeof caption);
                text = caption;
            }
        }
    }
    duk_push_lstring(ctx, text.data(), text.size());
    return 1;
}

} // namespace sarnet::host
