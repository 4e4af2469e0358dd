// A stand-in for the help viewer HH: it appends "start <pid> <command line>" to the log named
// by SARNET_HH_LOG once its message queue exists, "quit <pid>" when WM_QUIT arrives, and ends
// then or when the test (process SARNET_HH_STARTER) ends.
#include "platform/kernel/Process.h"
#include "platform/user/Messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void record(const std::string& line) {
    const char* log = std::getenv("SARNET_HH_LOG");
    if (!log)
        return;
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace

int main() {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const std::string pid = std::to_string(::getpid());
    record("start " + pid + " " + GetCommandLineA());
    const char* starterText = std::getenv("SARNET_HH_STARTER");
    const pid_t starter = starterText ? static_cast<pid_t>(std::atol(starterText)) : ::getppid();
    std::thread([starter] {
        while (::getppid() == starter)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::_Exit(3);
    }).detach();
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    }
    record("quit " + pid);
    return 0;
}
