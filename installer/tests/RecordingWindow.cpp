/*
 * Implements the test window that records installer messages. The constructor registers one window
 * class per process and stores this in the window's user data, so the static procedure can find
 * the object. Messages from WM_INSTALL_SCRIPT_REQUESTED through WM_INSTALL_FINISHED are recorded
 * and answered with 0; all others go to DefWindowProcA. The queries filter the recorded list each
 * time they are called.
 */
#include "installer/tests/RecordingWindow.h"

#include "platform/user/Windowing.h"

#include <algorithm>

namespace {

constexpr const char* kClassName = "SarnetInstallerRecordingWindow";

// The static local runs its initialiser once per process, so the class is registered once and
// later calls return that first result.
bool registerClass(WNDPROC procedure) {
    static const bool registered = [procedure] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = procedure;
        wc.lpszClassName = kClassName;
        return RegisterClassExA(&wc) != 0;
    }();
    return registered;
}

} // namespace

RecordingWindow::RecordingWindow() {
    if (registerClass(procedure)) {
        m_window = CreateWindowExA(0, kClassName, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                   nullptr);
        // Until this is set, procedure finds nullptr and passes messages on to DefWindowProcA,
        // which covers the messages sent during CreateWindowExA.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

RecordingWindow::~RecordingWindow() {
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

LRESULT CALLBACK RecordingWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self != nullptr && message >= WM_INSTALL_SCRIPT_REQUESTED &&
        message <= WM_INSTALL_FINISHED) {
        self->record(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void RecordingWindow::record(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only WM_INSTALL_MESSAGE carries a text pointer in lParam; its text is copied into the record
    // at once rather than kept as a pointer.
    const char* detail =
        message == WM_INSTALL_MESSAGE ? reinterpret_cast<const char*>(lParam) : nullptr;
    m_messages.push_back(
        {message, wParam, lParam, detail != nullptr ? detail : "", std::this_thread::get_id()});
    // The count comes from all the records so far, so with count 2 the flag is cleared while the
    // second progress message is handled, and only at that exact count.
    if (message == WM_INSTALL_PROGRESS && m_stopFlag != nullptr &&
        progress().size() == m_stopAfter) {
        m_stopFlag->store(false);
    }
}

std::vector<RecordingWindow::Message> RecordingWindow::progress() const {
    std::vector<Message> result;
    std::ranges::copy_if(m_messages, std::back_inserter(result),
                         [](const Message& m) { return m.message == WM_INSTALL_PROGRESS; });
    return result;
}

// Sums lParam over the progress messages, which the download tests treat as byte counts.
LPARAM RecordingWindow::progressTotal() const {
    LPARAM total = 0;
    for (const auto& m : progress()) {
        total += m.lParam;
    }
    return total;
}

std::vector<WPARAM> RecordingWindow::numbers() const {
    std::vector<WPARAM> result;
    for (const auto& m : m_messages) {
        if (m.message == WM_INSTALL_MESSAGE) {
            result.push_back(m.wParam);
        }
    }
    return result;
}

// A null flag turns stopping off, and a count of 0 never matches, because the first progress
// message already makes the count 1.
void RecordingWindow::stopAfterProgress(std::atomic<bool>* flag, std::size_t count) {
    m_stopFlag = flag;
    m_stopAfter = count;
}
