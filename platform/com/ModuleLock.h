// The count of live objects, class factories and server locks of one in-process server module.
// Each module owns one instance; its DllCanUnloadNow answers S_OK only while the count is zero.
#pragma once

#include "platform/com/ComTypes.h"

#include <atomic>

namespace sarnet::com {

class ModuleLock {
public:
    ModuleLock() = default;
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

    // Both return the new count.
    LONG lock();
    LONG unlock();
    LONG count() const;
    // S_OK when nothing holds the module, else S_FALSE: the answer of DllCanUnloadNow.
    HRESULT canUnloadNow() const;

private:
    std::atomic<LONG> m_count{0};
};

} // namespace sarnet::com
