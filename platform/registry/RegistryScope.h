// One registry call: holds the registry lock, runs the call's body in a transaction (or a
// savepoint of the thread's RegistryTransaction), and commits only when the body succeeded.
#pragma once

#include "platform/base/Errors.h"
#include "platform/registry/RegistryDatabase.h"

#include <exception>

namespace sarnet {

class RegistryScope {
public:
    template <typename Body>
    static LONG read(Body&& body) {
        return run(false, body);
    }
    template <typename Body>
    static LONG write(Body&& body) {
        return run(true, body);
    }

private:
    explicit RegistryScope(bool write);
    ~RegistryScope();
    RegistryScope(const RegistryScope&) = delete;
    RegistryScope& operator=(const RegistryScope&) = delete;

    LONG finish(LONG result);

    template <typename Body>
    static LONG run(bool write, Body& body) {
        RegistryScope scope(write);
        if (scope.m_status != ERROR_SUCCESS) {
            return scope.m_status;
        }
        LONG result;
        try {
            result = body(RegistryDatabase::instance());
        } catch (const std::exception&) {
            result = ERROR_OUTOFMEMORY;
        }
        return scope.finish(result);
    }

    bool m_locked = false;
    bool m_begun = false;
    LONG m_status = ERROR_SUCCESS;
};

} // namespace sarnet
