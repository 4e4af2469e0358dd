// hh: the help viewer. It shows the compiled help file its command line names and stays until
// it is asked to quit (WM_QUIT to its main thread). Without a desktop nobody could close it,
// so there it also ends with the program that started it.
#include "platform/kernel/LastError.h"
#include "platform/kernel/Process.h"
#include "platform/user/Messages.h"
#include "tools/hh/HelpViewer.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

namespace {

// Posts WM_QUIT to the main thread once the starting program has gone.
class StarterWatch {
public:
    StarterWatch(DWORD mainThread, pid_t starter)
        : m_thread([this, mainThread, starter] { watch(mainThread, starter); }) {}
    ~StarterWatch() {
        m_stop = true;
        m_thread.join();
    }
    StarterWatch(const StarterWatch&) = delete;
    StarterWatch& operator=(const StarterWatch&) = delete;

private:
    void watch(DWORD mainThread, pid_t starter) {
        while (!m_stop) {
            if (getppid() != starter) {
                PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

int main() {
    const pid_t starter = getppid();
    // The queue exists before anything else, so that a quit request is never lost.
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);

    sarnet::tools::HelpViewer viewer(std::cout, std::cerr);
    viewer.show(sarnet::tools::HelpCommandLine::parse(GetCommandLineA()));

    std::optional<StarterWatch> watch;
    if (!sarnet::tools::HelpViewer::hasDesktop())
        watch.emplace(GetCurrentThreadId(), starter);
    BOOL got = FALSE;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return got == 0 ? static_cast<int>(msg.wParam) : 1;
}
