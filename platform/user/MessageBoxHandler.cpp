/*
 * Keeps one process-wide answerer behind a mutex. show copies it under the lock and calls the copy
 * with the lock released, so an answerer may block or install another answerer without deadlock.
 * With no answerer installed, show writes a line to stderr and returns defaultAnswer.
 */
#include "platform/user/MessageBoxHandler.h"

#include <cstdio>
#include <mutex>

namespace sarnet {
namespace {

struct Installed {
    std::mutex mutex;
    MessageBoxHandler::Function handler;
};

Installed& installed() {
    // The instance is allocated and never deleted, so boxes shown during static destruction still
    // find it.
    static Installed* instance = new Installed;
    return *instance;
}

} // namespace

void MessageBoxHandler::install(Function handler) {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    i.handler = std::move(handler);
}

int MessageBoxHandler::show(HWND owner, const std::string& caption, const std::string& text,
                            UINT type) {
    Function handler;
    {
        auto& i = installed();
        std::lock_guard lock(i.mutex);
        handler = i.handler;
    }
    if (handler)
        return handler(owner, caption, text, type);
    // One write, so that boxes of several threads don't interleave.
    const std::string line = caption + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return defaultAnswer(type);
}

int MessageBoxHandler::defaultAnswer(UINT type) {
    // Rows are button types and columns are the default button. MB_YESNO | MB_DEFBUTTON2 (0x104)
    // gives row 4, column 1, which is IDNO.
    static constexpr int kButtons[][3] = {
        {IDOK, IDOK, IDOK},                 // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},         // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},                // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},      // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    const UINT buttons = type & MB_TYPEMASK;
    const UINT chosen = (type & MB_DEFMASK) >> 8;
    // Unknown button types answer IDOK, and MB_DEFBUTTON4 or higher falls back to the first
    // button.
    if (buttons > MB_CANCELTRYCONTINUE)
        return IDOK;
    return kButtons[buttons][chosen < 3 ? chosen : 0];
}

} // namespace sarnet
