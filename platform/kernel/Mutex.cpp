/*
 * Tracks which thread owns the mutex and how deeply: a wait that finds it signalled calls acquire
 * to raise the depth, and release lowers it again.
 */
#include "platform/kernel/Mutex.h"

#include "platform/kernel/LastError.h"

namespace sarnet {

Mutex::Mutex(bool initiallyOwned) {
    if (initiallyOwned) {
        m_owner = GetCurrentThreadId();
        m_recursion = 1;
    }
}

bool Mutex::isSignalled() const {
    return m_owner == 0 || m_owner == GetCurrentThreadId();
}

void Mutex::acquire() {
    m_owner = GetCurrentThreadId();
    ++m_recursion;
}

bool Mutex::release() {
    std::lock_guard lock(stateMutex());
    if (m_owner != GetCurrentThreadId() || m_recursion == 0) {
        return false;
    }
    if (--m_recursion == 0) {
        m_owner = 0;
        // Waiters are woken only when the last recursive hold is gone, not on each release.
        signal();
    }
    return true;
}

} // namespace sarnet
