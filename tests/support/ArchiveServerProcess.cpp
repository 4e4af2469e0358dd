/*
 * Starts archive-server with "--port 0" so that it picks a free port, reads the port number it
 * prints on standard output through a pipe, and ends it with SIGTERM from stop() or the
 * destructor. If the pipe or the spawn fails, m_pid stays -1 and stop() returns -1. If no port
 * line can be read, m_port is 0 and running() is false, but m_pid is kept, so the process is still
 * terminated and reaped.
 */
#include "tests/support/ArchiveServerProcess.h"

#include "tests/support/TempPrefix.h"

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sarnet::test {

ArchiveServerProcess::ArchiveServerProcess(const std::filesystem::path& root,
                                           std::vector<std::string> extraArgs) {
    const std::string program = (buildBin() / "archive-server").string();
    std::vector<std::string> args{program, "--root", root.string(), "--port", "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // posix_spawn does not search PATH, so the program must be the full path under buildBin().
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        m_pid = -1;
        ::close(pipeFds[0]);
        return;
    }
    // The server prints its port on the first line once it listens.
    FILE* out = ::fdopen(pipeFds[0], "r");
    if (out == nullptr || std::fscanf(out, "%d", &m_port) != 1) {
        m_port = 0;
    }
    if (out != nullptr) {
        std::fclose(out);
    }
}

ArchiveServerProcess::~ArchiveServerProcess() {
    stop();
}

int ArchiveServerProcess::stop() {
    if (m_pid <= 0) {
        return -1;
    }
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_port = 0;
    // A server that dies of the signal rather than exiting gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace sarnet::test
