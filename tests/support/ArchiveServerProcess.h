// Starts build/bin/archive-server on loopback for a test and stops it (SIGTERM) at the end.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sarnet::test {

class ArchiveServerProcess {
public:
    // Serves `root`; `extraArgs` are passed on (e.g. {"--tls", cert, key}).
    explicit ArchiveServerProcess(const std::filesystem::path& root,
                                  std::vector<std::string> extraArgs = {});
    ~ArchiveServerProcess();
    ArchiveServerProcess(const ArchiveServerProcess&) = delete;
    ArchiveServerProcess& operator=(const ArchiveServerProcess&) = delete;

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    // Sends SIGTERM and waits; the server's exit status, or -1.
    int stop();

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace sarnet::test
