/*
 * Routes every message box of the process through show, which prints it, asks the script's handler
 * on the page's thread, falls back to the type's default button and records the box for
 * host.messageBoxes. The handler is a retained engine reference kept in m_handler, with 0 standing
 * for none. The recorded boxes are guarded by m_mutex, because show may run on any thread while
 * push runs on the page's thread.
 */
#include "host/MessageBoxes.h"

#include "platform/user/MessageBoxHandler.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <memory>

namespace sarnet::host {

namespace {

// How long a box shown on another thread waits for the page's thread.
constexpr UINT kAnswerTimeoutMs = 10000;

} // namespace

MessageBoxes::MessageBoxes(ScriptEngine& engine, const BrowserWindow& window)
    : m_engine(engine), m_window(window) {
    MessageBoxHandler::install([this](HWND, const std::string& caption, const std::string& text,
                                      UINT type) { return show(caption, text, type); });
}

MessageBoxes::~MessageBoxes() {
    // Puts an empty function in place of the one bound to this object, whose `this` would dangle
    // once the object is destroyed.
    MessageBoxHandler::install({});
}

void MessageBoxes::release() {
    if (m_handler)
        m_engine.release(m_handler);
    // Zeroed even when nothing was retained, so a second call does nothing.
    m_handler = 0;
}

void MessageBoxes::setHandler(duk_idx_t index) {
    // The old function is let go first, so a non-function argument such as null or undefined
    // leaves no handler at all.
    release();
    if (duk_is_function(m_engine.context(), index))
        m_handler = m_engine.retain(index);
}

int MessageBoxes::answerFromName(const std::string& name) {
    std::string lower = name;
    // Names match in any case: "Yes" becomes "yes" and gives IDYES, while an unknown name gives 0,
    // which show turns into the default button.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<const char*, int> kAnswers[] = {
        {"ok", IDOK},       {"cancel", IDCANCEL},     {"abort", IDABORT},
        {"retry", IDRETRY}, {"ignore", IDIGNORE},     {"yes", IDYES},
        {"no", IDNO},       {"tryagain", IDTRYAGAIN}, {"continue", IDCONTINUE},
    };
    for (const auto& [text, answer] : kAnswers)
        if (lower == text)
            return answer;
    return 0;
}

int MessageBoxes::askScript(const Box& box) {
    if (!m_handler)
        return 0;
    duk_context* ctx = m_engine.context();
    m_engine.push(m_handler);
    duk_push_object(ctx);
    duk_push_string(ctx, box.caption.c_str());
    duk_put_prop_string(ctx, -2, "caption");
    duk_push_string(ctx, box.text.c_str());
    duk_put_prop_string(ctx, -2, "text");
    duk_push_uint(ctx, box.type);
    duk_put_prop_string(ctx, -2, "type");
    // The handler gets one argument, {caption, text, type}; a throw is reported and popped, and
    // the answer stays 0.
    if (duk_pcall(ctx, 1) != DUK_EXEC_SUCCESS) {
        m_engine.reportError(-1);
        duk_pop(ctx);
        return 0;
    }
    // A number is taken as the button id and a string as a button name; any other result counts as
    // no answer.
    int answer = 0;
    if (duk_is_number(ctx, -1))
        answer = duk_get_int(ctx, -1);
    else if (duk_is_string(ctx, -1))
        answer = answerFromName(duk_get_string(ctx, -1));
    duk_pop(ctx);
    return answer;
}

int MessageBoxes::show(const std::string& caption, const std::string& text, UINT type) {
    Box box{caption, text, type, 0};
    std::printf("[message box] %s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stdout);
    // Shared, because a late answer may come after this box gave up waiting.
    auto given = std::make_shared<std::atomic<int>>(0);
    // The lambda copies the box so it stays valid for a late call; if the wait ends before
    // askScript runs, `given` still holds 0.
    m_window.runOnPageThread([given, this, box] { *given = askScript(box); }, kAnswerTimeoutMs);
    int answer = *given;
    // A zero or negative answer, as from a handler that returns nothing, takes the default button
    // of `type`.
    if (answer <= 0)
        answer = MessageBoxHandler::defaultAnswer(type);
    box.answer = answer;
    // Boxes are appended under the mutex because push may read the list from the page's thread at
    // the same time.
    std::lock_guard lock(m_mutex);
    m_boxes.push_back(std::move(box));
    return answer;
}

void MessageBoxes::push(duk_context* ctx) const {
    std::lock_guard lock(m_mutex);
    duk_push_array(ctx);
    duk_uarridx_t i = 0;
    for (const Box& box : m_boxes) {
        duk_push_object(ctx);
        duk_push_string(ctx, box.caption.c_str());
        duk_put_prop_string(ctx, -2, "caption");
        duk_push_string(ctx, box.text.c_str());
        duk_put_prop_string(ctx, -2, "text");
        duk_push_uint(ctx, box.type);
        duk_put_prop_string(ctx, -2, "type");
        duk_push_int(ctx, box.answer);
        duk_put_prop_string(ctx, -2, "answer");
        duk_put_prop_index(ctx, -2, i++);
    }
}

} // namespace sarnet::host
