// What a waiting thread sleeps on. A wait attaches one Waiter to every source it waits for
// (kernel objects, and for a message-pumping wait the thread's message queue); each source
// calls wake() when its state changes, and the waiting thread then checks its sources again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace sarnet {

class Waiter {
public:
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    // May be called from any thread while holding any lock: the Waiter's own lock is taken
    // last and held briefly.
    void wake();

    // Sleeps until wake() has been called since the previous sleep, or until the deadline
    // (none: no limit). False when the deadline passed without a wake.
    bool sleep(const Deadline& deadline);

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_woken = false;
};

} // namespace sarnet
