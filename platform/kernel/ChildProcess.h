// A process started by CreateProcess. A reaper thread waits for it, so it never lingers as
// a zombie; its handle is signalled when it has ended.
#pragma once

#include "platform/kernel/KernelObject.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sarnet {

class ChildProcess : public KernelObject {
public:
    struct Launch {
        std::string program;                  // the Linux file to run
        std::vector<std::string> arguments;   // argv, the program name first
        std::vector<std::string> environment; // NAME=value entries
        std::string directory;                // empty: the caller's
    };

    // Starts the process; null with a platform error code in `error` when it cannot start.
    static std::shared_ptr<ChildProcess> start(const Launch& launch, DWORD& error);

    DWORD id() const { return static_cast<DWORD>(m_pid); }
    // The exit code, or nothing while the process runs. A process ended by a signal that
    // nobody asked for reports 128 + the signal number.
    std::optional<DWORD> exitCode() const;
    // Kills the process; it reports `exitCode`. False when it had already ended.
    bool terminate(DWORD exitCode);

    bool waitable() const override { return true; }
    bool isSignalled() const override { return m_finished; }

private:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    void reap();

    const pid_t m_pid;
    bool m_finished = false;                // guarded by stateMutex()
    DWORD m_exitCode = 0;                   // guarded by stateMutex()
    std::optional<DWORD> m_terminationCode; // guarded by stateMutex()
};

} // namespace sarnet
