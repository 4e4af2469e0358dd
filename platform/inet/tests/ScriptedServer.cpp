/*
 * Serves a fixed reply over raw sockets. The constructor binds a loopback listener on a
 * kernel-chosen port and starts serve() on a thread, which handles one client at a time. answer()
 * waits for the request head, sends the reply paced as configured, then half-closes and drains.
 * Polling with short timeouts lets serve() see the destructor's m_stop within about 50 ms; the
 * destructor then joins the thread and closes the listener.
 */
#include "platform/inet/tests/ScriptedServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace sarnet::test {
namespace {

int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so sin_port is 0 and bind picks a free port, which getsockname then reads
    // back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

ScriptedServer::ScriptedServer(std::string answer) : ScriptedServer(std::move(answer), Pacing{}) {}

ScriptedServer::ScriptedServer(std::string answer, Pacing pacing)
    : m_answer(std::move(answer)), m_pacing(pacing) {
    m_listener = listenOnLoopback(m_port);
    m_thread = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
    m_stop = true;
    // Joining before the close keeps serve() from polling a descriptor that has already been
    // closed.
    m_thread.join();
    ::close(m_listener);
}

int ScriptedServer::closedPort() {
    int port = 0;
    ::close(listenOnLoopback(port));
    return port;
}

void ScriptedServer::serve() {
    while (!m_stop) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        answer(client);
        ::close(client);
    }
}

void ScriptedServer::answer(int client) {
    // Read the request head.
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{client, POLLIN, 0};
        // Gives up without answering if no bytes arrive for 2 seconds or the client closes before
        // a blank line ends the head.
        if (::poll(&readable, 1, 2000) <= 0) {
            return;
        }
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return;
        }
        request.append(buffer, static_cast<size_t>(n));
    }
    // With piece 4 and pauseMs 100, a 10-byte answer goes out as 4, 4 and 2 bytes with two pauses;
    // piece 0 sends it in one piece.
    const size_t piece = m_pacing.piece > 0 ? m_pacing.piece : m_answer.size();
    for (size_t sent = 0; sent < m_answer.size() && !m_stop;) {
        if (sent > 0 && m_pacing.pauseMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_pacing.pauseMs));
        }
        const size_t end = std::min(m_answer.size(), sent + piece);
        while (sent < end) {
            // MSG_NOSIGNAL makes a send to a departed client fail instead of raising SIGPIPE; the
            // inner loop resends what a partial send left.
            const ssize_t n = ::send(client, m_answer.data() + sent, end - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<size_t>(n);
        }
    }
    // Hang up in order: what the client sent and nobody read (a request body) would otherwise
    // make the close a reset, which may discard answer bytes the client has not read yet.
    ::shutdown(client, SHUT_WR);
    // Waits up to 40 polls of 50 ms for the client to close its side, reading and discarding
    // anything it still sends.
    for (int waited = 0; waited < 2000 && !m_stop; waited += 50) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 50) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0) {
            return;
        }
    }
}

} // namespace sarnet::test
