/*
 * Starts a program with posix_spawn and tracks it until it ends. The child keeps only descriptors
 * 0 to 2, may get its own working directory, and starts with an empty signal mask and default
 * handlers for all signals. Each started child gets a detached reaper thread that owns a shared
 * reference to it, so the object lives until the child has exited. The reaper, exitCode() and
 * terminate() all meet under the base class's stateMutex(). That lock orders the reaping of the
 * pid, the recording of the exit code and the killing of the child.
 */
#include "platform/kernel/ChildProcess.h"

#include "platform/base/Errors.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

namespace sarnet {
namespace {

// posix_spawn returns an errno value rather than setting errno; this maps it to a platform error.
// Any code not listed becomes ERROR_INVALID_PARAMETER.
DWORD errorFromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

// The pointers point into `strings`, so the result is valid only while they live unchanged. The
// trailing null ends the argv or envp array that posix_spawn expects.
std::vector<char*> pointersTo(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const auto& s : strings) {
        pointers.push_back(const_cast<char*>(s.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::shared_ptr<ChildProcess> ChildProcess::start(const Launch& launch, DWORD& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets no descriptor of ours beyond the standard three (database, sockets).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // An empty directory leaves the child in the caller's working directory.
    if (!launch.directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, launch.directory.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Signals the caller blocks or ignores are not the child's business.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // The mask and default set above take effect only because these flags are set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // These arrays borrow launch's strings, which outlive the posix_spawn call that reads them.
    const auto argv = pointersTo(launch.arguments);
    const auto envp = pointersTo(launch.environment);
    pid_t pid = 0;
    const int rc =
        posix_spawn(&pid, launch.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    // Both objects are destroyed whether or not the spawn succeeded.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        error = errorFromErrno(rc);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<ChildProcess> process(new ChildProcess(pid));
    // The lambda holds its own shared_ptr, so closing every handle does not free the object while
    // the child runs.
    std::thread([process] { process->reap(); }).detach();
    return process;
}

void ChildProcess::reap() {
    // Wait without reaping first: while the zombie exists its id cannot be reused, so
    // terminate() may still signal it safely until the process is marked finished.
    siginfo_t info{};
    // Retries only on EINTR. WNOWAIT leaves the child waitable for the waitpid below.
    while (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    int status = 0;
    {
        // Reaping under the lock means terminate(), which checks m_finished under the same lock,
        // never kills a pid that is already reaped.
        std::lock_guard lock(stateMutex());
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A requested termination wins over the signal status: terminate(5) reports 5, not 137 for
        // SIGKILL.
        if (m_terminationCode) {
            m_exitCode = *m_terminationCode;
        } else if (WIFEXITED(status)) {
            m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            // For example, an unrequested SIGKILL (9) reports 137.
            m_exitCode = 128 + static_cast<DWORD>(WTERMSIG(status));
        }
        m_finished = true;
        signal();
    }
}

std::optional<DWORD> ChildProcess::exitCode() const {
    std::lock_guard lock(stateMutex());
    if (!m_finished) {
        return std::nullopt;
    }
    return m_exitCode;
}

bool ChildProcess::terminate(DWORD exitCode) {
    std::lock_guard lock(stateMutex());
    if (m_finished) {
        return false;
    }
    // Only the first requested code is kept; a later call still sends SIGKILL and returns true.
    if (!m_terminationCode) {
        m_terminationCode = exitCode;
    }
    ::kill(m_pid, SIGKILL);
    return true;
}

} // namespace sarnet
