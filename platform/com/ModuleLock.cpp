/*
 * Keeps the count in an atomic, so objects on any thread may lock and unlock the module without
 * further synchronization.
 */
#include "platform/com/ModuleLock.h"

namespace sarnet::com {

LONG ModuleLock::lock() {
    return ++m_count;
}

LONG ModuleLock::unlock() {
    return --m_count;
}

LONG ModuleLock::count() const {
    return m_count.load();
}

HRESULT ModuleLock::canUnloadNow() const {
    return m_count.load() == 0 ? S_OK : S_FALSE;
}

} // namespace sarnet::com
