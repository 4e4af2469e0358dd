/*
 * An event holds a flag that set() raises and uses to wake waiters, that reset() clears, and that
 * a taking wait clears only on auto-reset events.
 */
#include "platform/kernel/Event.h"

namespace sarnet {

Event::Event(bool manualReset, bool initialState)
    : m_manualReset(manualReset), m_signalled(initialState) {}

void Event::acquire() {
    if (!m_manualReset) {
        m_signalled = false;
    }
}

void Event::set() {
    std::lock_guard lock(stateMutex());
    m_signalled = true;
    signal();
}

void Event::reset() {
    std::lock_guard lock(stateMutex());
    m_signalled = false;
}

} // namespace sarnet
