// A bare TCP server on 127.0.0.1 that answers every connection with fixed bytes and then
// closes it, whatever the request: for answers no proper server gives (a body cut short).
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace sarnet::test {

class ScriptedServer {
public:
    explicit ScriptedServer(std::string answer);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return m_port; }

    // A port on which nothing listens (bound, then closed).
    static int closedPort();

private:
    void serve();

    std::string m_answer;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace sarnet::test
