/*
 * The constructor registers the static handle with this object as its context, and the destructor
 * unregisters it. Script calls queue answers under m_mutex. For each menu shown, choose takes the
 * oldest answer, or a default one meaning nothing, walks the entries, prints them with the
 * outcome, and returns the chosen command identifier, 0 for none.
 */
#include "host/PopupMenus.h"

#include "platform/nls/Ansi.h"
#include "platform/user/Menu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace sarnet::host {

namespace {

// A caption as a person reads it: without the "&" that marks the access key, in lower case.
std::string plain(const std::string& caption) {
    // Example: "Save &As" and "save as" both become "save as".
    std::string text;
    for (char c : caption)
        if (c != '&')
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string captionAt(HMENU menu, int position) {
    // The first call measures the caption without its terminator; a negative result is treated as
    // an empty caption.
    const int length = GetMenuStringW(menu, static_cast<UINT>(position), nullptr, 0, MF_BYPOSITION);
    std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
    GetMenuStringW(menu, static_cast<UINT>(position), text.data(), length + 1, MF_BYPOSITION);
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return Ansi::utf16ToUtf8(text);
}

} // namespace

PopupMenus::PopupMenus() {
    SarnetSetPopupMenuHandler(handle, this);
}

PopupMenus::~PopupMenus() {
    SarnetSetPopupMenuHandler(nullptr, nullptr);
}

void PopupMenus::answerWithCaption(const std::string& caption) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back({false, caption, 0});
}

void PopupMenus::answerWithCommand(UINT command) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back({false, {}, command});
}

void PopupMenus::answerWithNothing() {
    std::lock_guard lock(m_mutex);
    m_answers.push_back({});
}

UINT PopupMenus::handle(void* context, HMENU menu, HWND, int, int) {
    return static_cast<PopupMenus*>(context)->choose(menu);
}

UINT PopupMenus::choose(HMENU menu) {
    // Default-constructed, the answer has none set, so a menu with nothing queued chooses nothing.
    Answer answer;
    {
        std::lock_guard lock(m_mutex);
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
    }
    std::string line = "[popup menu]";
    UINT chosen = 0;
    std::string chosenCaption;
    bool chosenGrayed = false;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            continue;
        const std::string caption = captionAt(menu, i);
        const UINT id = GetMenuItemID(menu, i);
        const bool grayed = (state & (MF_GRAYED | MF_DISABLED)) != 0;
        line += (i > 0 ? " | " : " ") + caption + (grayed ? " (grayed)" : "");
        // A caption answer is compared in plain form; an answer with no caption compares command
        // identifiers.
        const bool matches =
            answer.caption.empty() ? id == answer.command : plain(caption) == plain(answer.caption);
        // Only the first matching entry counts; a grayed match still records its caption, so later
        // entries are not tried and the menu returns 0.
        if (!answer.none && chosenCaption.empty() && matches) {
            chosen = grayed ? 0 : id;
            chosenCaption = caption;
            chosenGrayed = grayed;
        }
    }
    std::string result = "nothing";
    if (chosen)
        result = chosenCaption;
    else if (chosenGrayed)
        result = "nothing (" + chosenCaption + " is grayed)";
    else if (!answer.none)
        result = "nothing (no entry " +
                 (answer.caption.empty() ? std::to_string(answer.command) : answer.caption) + ")";
    // Example output: "[popup menu] Open | Delete (grayed) -> nothing (Delete is grayed)".
    std::printf("%s -> %s\n", line.c_str(), result.c_str());
    std::fflush(stdout);
    return chosen;
}

} // namespace sarnet::host
