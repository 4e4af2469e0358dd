/*
 * Answers every query by rereading the whole log file that the recording viewers append to, and
 * turns its lines into start records and quit checks. The wait methods poll these every 20 ms for
 * up to kPatience. The constructor links the recording viewer in as the prefix's system32 HH.exe,
 * then sets the log path and this process's id as environment variables that the viewers read. The
 * destructor ends each viewer whose quit is not yet logged.
 */
#include "ViewerLog.h"

#include "platform/fs/Prefix.h"
#include "platform/user/Messages.h"

#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace morvane::test {

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

template <typename Done>
bool waitUntil(Done done) {
    // done is checked before each 20 ms sleep, so a condition that is already met returns at once;
    // the result is false only after kPatience has passed without it.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

ViewerLog::ViewerLog(const sarnet::test::TempPrefix& prefix) : m_log(prefix.path() / "hh.log") {
    sarnet::Prefix::root(); // the prefix's folders, made on first use
    const auto link = prefix.driveC() / "WINDOWS" / "system32" / "HH.exe";
    std::filesystem::create_symlink(SARNET_RECORDING_VIEWER, link);
    ::setenv("SARNET_HH_LOG", m_log.c_str(), 1);
    ::setenv("SARNET_HH_STARTER", std::to_string(::getpid()).c_str(), 1);
}

ViewerLog::~ViewerLog() {
    for (const Start& start : starts()) {
        if (quitRecorded(start.pid))
            continue;
        // The viewer's process id serves as the thread id that WM_QUIT is posted to; a viewer that
        // logs no quit within kPatience is killed.
        PostThreadMessageA(static_cast<DWORD>(start.pid), WM_QUIT, 0, 0);
        if (!waitForQuit(start.pid))
            ::kill(static_cast<pid_t>(start.pid), SIGKILL);
    }
    ::unsetenv("SARNET_HH_LOG");
    ::unsetenv("SARNET_HH_STARTER");
}

std::vector<std::string> ViewerLog::lines() const {
    std::vector<std::string> result;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::vector<ViewerLog::Start> ViewerLog::starts() const {
    std::vector<Start> result;
    for (const std::string& line : lines()) {
        if (line.rfind("start ", 0) != 0)
            continue;
        // A line "start 42 HH  C:\x" gives pid 42 and command line "HH  C:\x": the pid ends at the
        // first space after offset 6, and the rest, spaces included, is kept.
        const size_t space = line.find(' ', 6);
        if (space == std::string::npos)
            continue;
        result.push_back({std::stoul(line.substr(6, space - 6)), line.substr(space + 1)});
    }
    return result;
}

bool ViewerLog::quitRecorded(unsigned long pid) const {
    const std::string expected = "quit " + std::to_string(pid);
    for (const std::string& line : lines()) {
        if (line == expected)
            return true;
    }
    return false;
}

std::vector<ViewerLog::Start> ViewerLog::waitForStarts(size_t count) const {
    // A timeout is not reported; the caller checks the size of what comes back.
    waitUntil([&] { return starts().size() >= count; });
    return starts();
}

bool ViewerLog::waitForQuit(unsigned long pid) const {
    return waitUntil([&] { return quitRecorded(pid); });
}

} // namespace morvane::test
