// A loopback web server for the relay's tests. Every POST is logged with what the relay sent;
// paths ending as follows (in any folder) answer:
//   /echo...      the request body, unchanged
//   /hold...      waits until releaseHeld(), then answers "held " and the body
//   /zero         "abc", a zero byte, "def"
//   /big          a 200 KiB body of varying bytes
//   /missing      404 with a body
//   /auth         401 with a Basic challenge and a body
#pragma once

#include "platform/inet/tests/LoopbackServer.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace relay::test {

class RelayServer {
public:
    struct Seen {
        std::string target; // path and query as requested
        std::string body;
        std::string contentType;
        std::string contentLength;
        std::string version;
        std::string agent;
        std::string accept;
        std::string connection;
        std::string peer; // the client's address and port: one per transport connection
    };

    RelayServer(); // plain HTTP on a free port
    RelayServer(X509* cert, EVP_PKEY* key, const std::string& host, int port, bool& bound);
    ~RelayServer();

    std::string url(const std::string& path) const { return m_server.url(path); }
    int port() const { return m_server.port(); }
    size_t connections() const { return m_server.connections(); }

    // Requests that have arrived, in arrival order.
    std::vector<Seen> seen() const;
    // Events in order: "arrived <target>" and "answered <target>".
    std::vector<std::string> events() const;
    // Waits until `count` requests have arrived; false after `timeoutMs`.
    bool waitForArrivals(size_t count, int timeoutMs = 10000) const;
    void releaseHeld();

    static std::string bigBody();

private:
    void addRoutes();
    void arrived(const httplib::Request& request);
    void answered(const httplib::Request& request);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Seen> m_seen;
    std::vector<std::string> m_events;
    bool m_released = false;
    // Last, so that it stops before the state its handlers use goes.
    sarnet::test::LoopbackServer m_server;
};

} // namespace relay::test
