/*
 * The constructor takes the lock and begins the transaction. finish ends it, committing only on
 * success. If finish never ran, the destructor rolls back, and it then releases the lock whenever
 * it was taken.
 */
#include "platform/registry/RegistryScope.h"

namespace sarnet {

RegistryScope::RegistryScope(bool write) {
    m_status = RegistryDatabase::instance().enter(write, m_locked);
    m_begun = m_status == ERROR_SUCCESS;
}

RegistryScope::~RegistryScope() {
    auto& database = RegistryDatabase::instance();
    if (m_begun) {
        database.end(false);
    }
    if (m_locked) {
        database.release();
    }
}

LONG RegistryScope::finish(LONG result) {
    m_begun = false;
    const LONG status = RegistryDatabase::instance().end(result == ERROR_SUCCESS);
    return result != ERROR_SUCCESS ? result : status;
}

} // namespace sarnet
