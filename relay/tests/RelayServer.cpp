/*
 * Runs the loopback server and keeps a log of what reaches it. Each route handler calls arrived()
 * before building its answer and answered() after, so events() shows how exchanges interleave. One
 * mutex guards the log and the release flag. One condition variable wakes both waitForArrivals()
 * callers and held /hold handlers.
 */
#include "relay/tests/RelayServer.h"

#include <chrono>

namespace relay::test {

RelayServer::RelayServer() {
    addRoutes();
    m_server.start();
}

RelayServer::RelayServer(X509* cert, EVP_PKEY* key, const std::string& host, int port, bool& bound)
    : m_server(cert, key) {
    addRoutes();
    // `bound` tells the caller whether startOn could take the given host and port.
    bound = m_server.startOn(host, port);
}

RelayServer::~RelayServer() {
    // Lets any held /hold handler return before the members go; m_server is declared last and so
    // is destroyed first, and its handlers must be able to finish.
    releaseHeld();
}

std::string RelayServer::bigBody() {
    // The body is 204803 bytes. Each byte is i*13 + i/509 cut to a char, so i=1 gives 13 and i=509
    // gives 6618, whose low byte is 218.
    std::string body(200 * 1024 + 3, '\0');
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>(i * 13 + i / 509);
    }
    return body;
}

void RelayServer::addRoutes() {
    auto& routes = m_server.routes();
    routes.Post(R"(.*/echo.*)", [this](const httplib::Request& q, httplib::Response& r) {
        arrived(q);
        r.set_content(q.body, "application/octet-stream");
        answered(q);
    });
    routes.Post(R"(.*/hold.*)", [this](const httplib::Request& q, httplib::Response& r) {
        arrived(q);
        {
            std::unique_lock lock(m_mutex);
            // m_changed is shared with arrived(), so a wake-up from a new arrival finds m_released
            // still false and waits again. Once released, the flag stays set, and later /hold
            // requests answer at once.
            m_changed.wait(lock, [this] { return m_released; });
        }
        r.set_content("held " + q.body, "text/plain");
        answered(q);
    });
    routes.Post(R"(.*/zero)", [this](const httplib::Request& q, httplib::Response& r) {
        arrived(q);
        r.set_content(std::string("abc\0def", 7), "application/octet-stream");
        answered(q);
    });
    routes.Post(R"(.*/big)", [this](const httplib::Request& q, httplib::Response& r) {
        arrived(q);
        r.set_content(bigBody(), "application/octet-stream");
        answered(q);
    });
    routes.Post(R"(.*/missing)", [this](const httplib::Request& q, httplib::Response& r) {
        arrived(q);
        r.status = 404;
        r.set_content("no such page", "text/html");
        answered(q);
    });
    routes.Post(R"(.*/auth)", [this](const httplib::Request& q, httplib::Response& r) {
        arrived(q);
        r.status = 401;
        r.set_header("WWW-Authenticate", "Basic realm=\"archive\"");
        r.set_content("who are you", "text/plain");
        answered(q);
    });
}

void RelayServer::arrived(const httplib::Request& q) {
    std::lock_guard lock(m_mutex);
    m_seen.push_back(
        {q.target, q.body, q.get_header_value("Content-Type"), q.get_header_value("Content-Length"),
         q.version, q.get_header_value("User-Agent"), q.get_header_value("Accept"),
         q.get_header_value("Connection"), q.remote_addr + ":" + std::to_string(q.remote_port)});
    m_events.push_back("arrived " + q.target);
    m_changed.notify_all();
}

// Logged once a handler has set its response, before the server sends it. It wakes no one, since
// only arrivals are waited for.
void RelayServer::answered(const httplib::Request& q) {
    std::lock_guard lock(m_mutex);
    m_events.push_back("answered " + q.target);
}

std::vector<RelayServer::Seen> RelayServer::seen() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
}

std::vector<std::string> RelayServer::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

bool RelayServer::waitForArrivals(size_t count, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_seen.size() >= count; });
}

void RelayServer::releaseHeld() {
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

} // namespace relay::test
