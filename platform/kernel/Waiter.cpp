/*
 * A mutex-guarded flag: wake() sets it and notifies, and sleep() waits for it and clears it, so a
 * wake that comes before sleep() is not lost.
 */
#include "platform/kernel/Waiter.h"

namespace sarnet {

void Waiter::wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_condition.notify_all();
}

bool Waiter::sleep(const Deadline& deadline) {
    std::unique_lock lock(m_mutex);
    if (deadline) {
        if (!m_condition.wait_until(lock, *deadline, [this] { return m_woken; })) {
            return false;
        }
    } else {
        m_condition.wait(lock, [this] { return m_woken; });
    }
    // Cleared only on a wake; a timeout leaves the flag as it was.
    m_woken = false;
    return true;
}

} // namespace sarnet
