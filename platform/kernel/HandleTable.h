// The process-wide table of kernel handles. A handle keeps its object alive until
// CloseHandle; an object may outlive its handle while a call still uses it.
#pragma once

#include "platform/kernel/KernelObject.h"

#include <memory>

namespace sarnet {

class HandleTable {
public:
    static HANDLE insert(std::shared_ptr<KernelObject> object);
    static std::shared_ptr<KernelObject> lookup(HANDLE handle);
    // Drops the handle; false (and ERROR_INVALID_HANDLE) when it names nothing.
    static bool close(HANDLE handle);

    template <typename T>
    static std::shared_ptr<T> get(HANDLE handle) {
        return std::dynamic_pointer_cast<T>(lookup(handle));
    }
};

} // namespace sarnet

SARNET_API BOOL CloseHandle(HANDLE handle);
