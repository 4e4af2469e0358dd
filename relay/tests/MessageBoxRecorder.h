// Answers the process's message boxes for a test and records them. Holding boxes keeps every
// thread that shows one waiting inside MessageBoxA until release().
#pragma once

#include "platform/base/Types.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace relay::test {

class MessageBoxRecorder {
public:
    struct Box {
        std::string caption;
        std::string text;
        UINT type;
    };

    explicit MessageBoxRecorder(bool hold = false);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<Box> boxes() const;
    std::vector<std::string> texts() const;
    // Waits until `count` boxes have been shown; false after `timeoutMs`.
    bool waitFor(size_t count, int timeoutMs = 10000) const;
    // Lets held boxes (and later ones) return.
    void release();

private:
    int answer(const std::string& caption, const std::string& text, UINT type);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Box> m_boxes;
    bool m_hold;
};

} // namespace relay::test
