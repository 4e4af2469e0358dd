// hh: the help viewer. It shows the compiled help file its command line names and stays until
// it is asked to quit (WM_QUIT to its main thread). Without a desktop nobody could close it,
// so there it also ends with the program that started it.
#include "platform/kernel/LastError.h"
#include "platform/kernel/Process.h"
#include "platform/user/Messages.h"
#include "tools/hh/HelpViewer.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

namespace {

// The program that started us: the one CreateProcessA names, else our parent as we first see it.
pid_t starterProcess() {
    if (const char* value = std::getenv(SARNET_STARTER_PROCESS_VARIABLE)) {
        pid_t pid = 0;
        const char* end = value + std::strlen(value);
        if (std::from_chars(value, end, pid).ptr == end && pid > 0)
            return pid;
    }
    return getppid();
}

// A process that has ended, whether or not its parent has collected it yet.
bool hasEnded(pid_t pid) {
    if (::kill(pid, 0) == -1 && errno == ESRCH)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Posts WM_QUIT to the main thread once the starting program has gone: its parent changes, or
// the starter (which may have ended before we started looking) no longer runs.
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
        const pid_t parent = getppid();
        while (!m_stop) {
            if (getppid() != parent || hasEnded(starter)) {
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
    const pid_t starter = starterProcess();
    // The queue exists before anything else, so that a quit request is never lost.
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);

    sarnet::tools::HelpViewer viewer(std::cout, std::cerr);
    viewer.show(sarnet::tools::HelpCommandLine::parse(GetCommandLineA()));

    std::optional<StarterWatch> watch;
    if (!sarnet::tools::HelpViewer::hasDesktop()) {
        // Already handed to init: a Linux starter ended before the viewer came up.
        if (starter == 1)
            return 0;
        watch.emplace(GetCurrentThreadId(), starter);
    }
    BOOL got = FALSE;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return got == 0 ? static_cast<int>(msg.wParam) : 1;
}
