// The message boxes of the page's process. Every box is printed and recorded; the script's
// handler (host.onMessageBox) answers it on the page's thread, a box shown on another thread
// waiting until the page's thread pumps its messages. Without a handler, or when the page's
// thread does not answer in time, a box gets its default button.
#pragma once

#include "host/BrowserWindow.h"
#include "host/ScriptEngine.h"

#include <mutex>
#include <string>
#include <vector>

namespace sarnet::host {

class MessageBoxes {
public:
    struct Box {
        std::string caption;
        std::string text;
        UINT type = 0;
        int answer = 0;
    };

    MessageBoxes(ScriptEngine& engine, const BrowserWindow& window);
    ~MessageBoxes();
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    // The function at `index` answers the boxes from now on; null or undefined stops it.
    void setHandler(duk_idx_t index);
    // Pushes the boxes shown so far as an array of {caption, text, type, answer}.
    void push(duk_context* ctx) const;
    // Drops the script's handler while the engine still runs.
    void release();

    // Answers of a handler given as names.
    static int answerFromName(const std::string& name);

private:
    int show(const std::string& caption, const std::string& text, UINT type);
    // On the page's thread: the script handler's answer, or 0 to take the default.
    int askScript(const Box& box);

    ScriptEngine& m_engine;
    const BrowserWindow& m_window;
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    int m_handler = 0;
};

} // namespace sarnet::host
