// A window for the tests that keeps every installer message it receives: the detail text of
// WM_INSTALL_MESSAGE is copied while the message is handled, as the control does, and the
// thread that handled each message is noted. It can clear a continue flag when a given
// progress message arrives.
#pragma once

#include "installer/InstallMessages.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class RecordingWindow {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::string detail;
        std::thread::id thread;
    };

    RecordingWindow();
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND handle() const { return m_window; }
    const std::vector<Message>& messages() const { return m_messages; }
    // Only the WM_INSTALL_PROGRESS messages, and the sum of their byte counts.
    std::vector<Message> progress() const;
    LPARAM progressTotal() const;
    // The numbers sent with WM_INSTALL_MESSAGE.
    std::vector<WPARAM> numbers() const;
    void clear() { m_messages.clear(); }

    // Clears `flag` while the count-th progress message is handled.
    void stopAfterProgress(std::atomic<bool>* flag, std::size_t count);

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void record(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    std::vector<Message> m_messages;
    std::atomic<bool>* m_stopFlag = nullptr;
    std::size_t m_stopAfter = 0;
};
