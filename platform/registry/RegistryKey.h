// What an open key handle names: a key of one prefix's registry, and the rights it was opened
// with.
#pragma once

#include "platform/kernel/KernelObject.h"
#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>

namespace sarnet {

class RegistryKey : public KernelObject {
public:
    RegistryKey(std::int64_t id, REGSAM access, std::string database)
        : m_id(id), m_access(access), m_database(std::move(database)) {}

    std::int64_t id() const { return m_id; }
    REGSAM access() const { return m_access; }
    const std::string& database() const { return m_database; }
    bool allows(REGSAM rights) const { return (m_access & rights) == rights; }

    // The rights a request amounts to: generic rights become key rights, view flags drop out.
    static REGSAM normalizeAccess(REGSAM desired);

private:
    std::int64_t m_id;
    REGSAM m_access;
    std::string m_database;
};

} // namespace sarnet
