/*
 * Checks that a thread message posted from this process reaches the main thread of a separate
 * process, and that WM_QUIT ends that process. Child spawns the queue child program with its
 * stdout on a pipe, reads its report lines and polls for its exit; its destructor kills and reaps
 * a child still running. The test waits for the "ready" line, so the child's queue exists before
 * anything is posted. It then checks the echoed message, the exit code taken from WM_QUIT's
 * wParam, and that posting to the ended process fails.
 */
#include "platform/kernel/LastError.h"
#include "platform/user/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// posix_spawn is handed the environment; POSIX requires the program to declare environ itself.
extern char** environ;

namespace {

// The queue child program, with its stdout on a pipe.
class Child {
public:
    Child() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, the pipe's write end becomes stdout and its copy of the read end is
        // closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char* argv[] = {const_cast<char*>(SARNET_QUEUE_CHILD), nullptr};
        // On spawn failure m_pid is -1, which both the test's pid check and the destructor treat
        // as no child.
        if (posix_spawn(&m_pid, SARNET_QUEUE_CHILD, &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent has already closed its write end, so reads see end of file once the child
        // exits.
        m_out = ::fdopen(fds[0], "r");
    }
    ~Child() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out != nullptr)
            std::fclose(m_out);
    }
    pid_t pid() const { return m_pid; }
    // Returns one line including its newline, or an empty string when there is no pipe or the
    // child closed its output.
    std::string line() {
        char buffer[256] = {};
        if (m_out == nullptr || std::fgets(buffer, sizeof buffer, m_out) == nullptr)
            return {};
        return buffer;
    }
    // The exit status, or -1 when the child is still running after `seconds`.
    int waitForExit(int seconds) {
        // Polls every 10 ms, so seconds * 100 rounds cover the requested time. A child that did
        // not exit normally is reported as 128.
        for (int i = 0; i < seconds * 100; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // Once reaped, the pid is cleared so the destructor neither kills nor waits for it
                // again.
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
};

} // namespace

TEST(RemoteThreadMessage, ReachesTheMainThreadOfAnotherProcessAndQuitsIt) {
    Child child;
    ASSERT_GT(child.pid(), 0);
    ASSERT_EQ(child.line(), "ready\n");
    // The child's main thread id is its process id.
    const auto thread = static_cast<DWORD>(child.pid());
    ASSERT_TRUE(PostThreadMessageA(thread, WM_APP + 5, 12, -3));
    // WM_APP + 5 prints as 32773 in decimal; wParam and lParam come back as 12 and -3.
    EXPECT_EQ(child.line(), "got 32773 12 -3\n");
    ASSERT_TRUE(PostThreadMessageA(thread, WM_QUIT, 7, 0));
    // The child returns WM_QUIT's wParam, 7, as its exit status.
    EXPECT_EQ(child.waitForExit(10), 7);
    // Gone, the process no longer listens.
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageA(thread, WM_QUIT, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}
