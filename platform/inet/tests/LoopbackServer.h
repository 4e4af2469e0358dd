// An HTTP or HTTPS server on 127.0.0.1 for one test, listening on a free port on its own
// thread. It counts the connections its requests arrived on.
#pragma once

#include <httplib.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace sarnet::test {

class LoopbackServer {
public:
    LoopbackServer();                          // plain HTTP
    LoopbackServer(X509* cert, EVP_PKEY* key); // HTTPS
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Add routes before start().
    httplib::Server& routes() { return *m_server; }
    void start();
    // Listens on a given address and port instead (a fixed port such as 443 on an address of
    // its own); false when it cannot bind there.
    bool startOn(const std::string& host, int port);

    int port() const { return m_port; }
    std::string url(const std::string& path) const;
    // Distinct client connections that carried a request so far.
    size_t connections() const;

private:
    void prepare();
    void run();

    std::unique_ptr<httplib::Server> m_server;
    bool m_secure = false;
    std::string m_host = "127.0.0.1";
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::set<std::pair<std::string, int>> m_peers;
};

} // namespace sarnet::test
