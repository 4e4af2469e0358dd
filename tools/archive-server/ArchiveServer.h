// The fixture archive server: serves a folder over HTTP or HTTPS and answers the few POST
// endpoints the pages use. Tests, benchmarks and the demo start it on loopback.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace sarnet::tools {

class ArchiveServer {
public:
    struct Options {
        std::filesystem::path root;
        std::string bind = "127.0.0.1";
        int port = 0; // 0 picks a free port
        std::filesystem::path certificate;
        std::filesystem::path privateKey;
    };

    explicit ArchiveServer(Options options);
    ~ArchiveServer();
    ArchiveServer(const ArchiveServer&) = delete;
    ArchiveServer& operator=(const ArchiveServer&) = delete;

    // Binds the socket; false with a message in error() when it cannot.
    bool bind();
    int port() const { return m_port; }
    const std::string& error() const { return m_error; }

    // Serves until stop() is called from another thread or a signal handler's helper.
    void listen();
    void stop();

private:
    void installRoutes();

    Options m_options;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::string m_error;
};

} // namespace sarnet::tools
