/*
 * Stands in for the process's message boxes while a test runs: the constructor installs a handler
 * that records each box and answers IDOK, and the destructor removes it again. One mutex guards
 * the record and the hold flag, and one condition variable wakes both waitFor() callers and boxes
 * held inside answer().
 */
#include "relay/tests/MessageBoxRecorder.h"

#include "platform/user/MessageBoxHandler.h"

#include <chrono>

namespace relay::test {

MessageBoxRecorder::MessageBoxRecorder(bool hold) : m_hold(hold) {
    sarnet::MessageBoxHandler::install([this](HWND, const std::string& caption,
                                              const std::string& text,
                                              UINT type) { return answer(caption, text, type); });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    // Held boxes are let go before the handler is cleared, so no showing thread is still waiting
    // on this object when its members go.
    release();
    sarnet::MessageBoxHandler::install(nullptr);
}

int MessageBoxRecorder::answer(const std::string& caption, const std::string& text, UINT type) {
    std::unique_lock lock(m_mutex);
    m_boxes.push_back({caption, text, type});
    m_changed.notify_all();
    // The showing thread waits here until release() clears the hold; without a hold the predicate
    // is already true and the box returns at once.
    m_changed.wait(lock, [this] { return !m_hold; });
    return IDOK;
}

std::vector<MessageBoxRecorder::Box> MessageBoxRecorder::boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::vector<std::string> MessageBoxRecorder::texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

bool MessageBoxRecorder::waitFor(size_t count, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_boxes.size() >= count; });
}

void MessageBoxRecorder::release() {
    {
        std::lock_guard lock(m_mutex);
        m_hold = false;
    }
    m_changed.notify_all();
}

} // namespace relay::test
