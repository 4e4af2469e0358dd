/*
 * Runs an httplib server, plain or TLS, on its own thread for a test. prepare() installs a
 * pre-routing hook that records each request's remote address and port, so connections() counts
 * distinct client sockets. start() or startOn() binds, then run() launches the listen thread and
 * waits until it is running. The destructor stops the server and joins that thread.
 */
#include "platform/inet/tests/LoopbackServer.h"

#include <chrono>
#include <stdexcept>

namespace sarnet::test {

LoopbackServer::LoopbackServer() : m_server(std::make_unique<httplib::Server>()) {}

LoopbackServer::LoopbackServer(X509* cert, EVP_PKEY* key)
    : m_server(std::make_unique<httplib::SSLServer>(cert, key)), m_secure(true) {}

LoopbackServer::~LoopbackServer() {
    m_server->stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void LoopbackServer::prepare() {
    // Lets one client connection carry up to 1000 requests, so requests that reuse a socket add
    // one peer rather than many.
    m_server->set_keep_alive_max_count(1000);
    m_server->set_tcp_nodelay(true);
    // Runs on server worker threads while connections() may run on the test thread, hence the
    // lock; returning Unhandled lets normal routing answer the request.
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        m_peers.emplace(request.remote_addr, request.remote_port);
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

void LoopbackServer::start() {
    prepare();
    m_port = m_server->bind_to_any_port(m_host);
    if (m_port <= 0) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    run();
}

bool LoopbackServer::startOn(const std::string& host, int port) {
    prepare();
    if (!m_server->bind_to_port(host, port)) {
        return false;
    }
    // Host and port are stored only after a successful bind, so url() keeps the defaults when this
    // returns false.
    m_host = host;
    m_port = port;
    run();
    return true;
}

void LoopbackServer::run() {
    // The socket listens from bind on; connections wait until the thread accepts them.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only ends a server that has begun listening.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string LoopbackServer::url(const std::string& path) const {
    return (m_secure ? "https://" : "http://") + m_host + ":" + std::to_string(m_port) + path;
}

size_t LoopbackServer::connections() const {
    std::lock_guard lock(m_mutex);
    return m_peers.size();
}

} // namespace sarnet::test
