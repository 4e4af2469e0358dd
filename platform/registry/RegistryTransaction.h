// Groups the calling thread's registry calls: while the object lives they all run in one
// transaction, which commit() makes permanent; otherwise the destructor undoes them all.
// Other threads' registry calls wait until it ends; other processes see nothing until commit.
// Transactions nest (an inner one is a savepoint of the outer).
#pragma once

#include "platform/base/Errors.h"

#include <cstdint>

namespace sarnet {

class RegistryTransaction {
public:
    RegistryTransaction();
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    // ERROR_SUCCESS when the transaction began; otherwise calls made meanwhile run alone.
    LONG status() const { return m_status; }
    bool active() const { return m_active; }

    // Makes the changes permanent (for a nested transaction: part of the outer one).
    LONG commit();
    // Undoes the changes made since the transaction began.
    void rollback();

private:
    LONG end(bool commit);

    LONG m_status = ERROR_SUCCESS;
    bool m_locked = false;
    bool m_active = false;
    std::uint64_t m_generation = 0;
};

} // namespace sarnet
