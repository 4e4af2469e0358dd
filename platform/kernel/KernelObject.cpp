/*
 * Provides the shared state lock, the per-object waiter list and the single-object wait, which
 * hands a one-element span to WaitSet.
 */
#include "platform/kernel/KernelObject.h"

#include "platform/kernel/WaitSet.h"
#include "platform/kernel/Waiter.h"

#include <algorithm>
#include <memory>

namespace sarnet {

std::mutex& KernelObject::stateMutex() {
    // The mutex is allocated once and never deleted.
    static auto* mutex = new std::mutex; // outlives static destructors that close handles
    return *mutex;
}

bool KernelObject::wait(DWORD milliseconds) {
    if (!waitable()) {
        return false;
    }
    // A non-owning pointer: the caller keeps the object alive for the wait.
    const std::shared_ptr<KernelObject> self(std::shared_ptr<KernelObject>{}, this);
    Waiter waiter;
    // Any other result, such as a time-out, counts as not signalled.
    return WaitSet::wait({&self, 1}, false, milliseconds, waiter) == WaitSet::kFirstObject;
}

void KernelObject::attach(Waiter& waiter) {
    std::lock_guard lock(stateMutex());
    m_waiters.push_back(&waiter);
}

void KernelObject::detach(Waiter& waiter) {
    std::lock_guard lock(stateMutex());
    const auto it = std::find(m_waiters.begin(), m_waiters.end(), &waiter);
    if (it != m_waiters.end()) {
        m_waiters.erase(it);
    }
}

void KernelObject::signal() {
    // The loop takes no lock itself; the caller holds stateMutex(), which also guards attach() and
    // detach().
    for (Waiter* waiter : m_waiters) {
        waiter->wake();
    }
}

} // namespace sarnet
