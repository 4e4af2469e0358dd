// A bare TCP server on 127.0.0.1 that answers every connection with fixed bytes and then
// hangs up, whatever the request: for answers no proper server gives (a body cut short), or
// that a slow one gives (the answer in small pieces with pauses between them).
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace sarnet::test {

class ScriptedServer {
public:
    // Sends `piece` bytes at a time with `pauseMs` between pieces; 0 sends all at once.
    struct Pacing {
        size_t piece = 0;
        int pauseMs = 0;
    };

    explicit ScriptedServer(std::string answer);
    ScriptedServer(std::string answer, Pacing pacing);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return m_port; }

    // A port on which nothing listens (bound, then closed).
    static int closedPort();

private:
    void serve();

    void answer(int client);

    std::string m_answer;
    Pacing m_pacing;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace sarnet::test
