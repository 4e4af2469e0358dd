/*
 * Holds a registry transaction open on the shared database from construction until commit,
 * rollback or destruction; the destructor rolls back whatever is still open and then releases the
 * lock.
 */
#include "platform/registry/RegistryTransaction.h"

#include "platform/base/Errors.h"
#include "platform/registry/RegistryDatabase.h"

namespace sarnet {

RegistryTransaction::RegistryTransaction() {
    auto& database = RegistryDatabase::instance();
    m_status = database.enter(true, m_locked);
    m_active = m_status == ERROR_SUCCESS;
    m_generation = database.generation();
}

RegistryTransaction::~RegistryTransaction() {
    if (m_active) {
        end(false);
    }
    if (m_locked) {
        RegistryDatabase::instance().release();
    }
}

LONG RegistryTransaction::commit() {
    if (!m_active) {
        // A transaction already ended gives ERROR_INVALID_FUNCTION; one that never began gives
        // back the error it got when starting.
        return m_status == ERROR_SUCCESS ? ERROR_INVALID_FUNCTION : m_status;
    }
    return end(true);
}

void RegistryTransaction::rollback() {
    if (m_active) {
        end(false);
    }
}

LONG RegistryTransaction::end(bool commit) {
    // Cleared first so no path ends it twice, even when ending fails.
    m_active = false;
    auto& database = RegistryDatabase::instance();
    if (database.generation() != m_generation) {
        // The connection went away (a fork) and took the transaction with it.
        return ERROR_REGISTRY_IO_FAILED;
    }
    return database.end(commit);
}

} // namespace sarnet
