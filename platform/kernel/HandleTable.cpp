#include "platform/kernel/HandleTable.h"

#include "platform/kernel/LastError.h"

#include <mutex>
#include <unordered_map>

namespace sarnet {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handle values are multiples of 4 as on the platform, and never 0 or -1.
    std::uintptr_t next = 0x100;
};

Table& table() {
    static Table* instance = new Table; // outlives every static destructor that closes handles
    return *instance;
}

} // namespace

HANDLE HandleTable::insert(std::shared_ptr<KernelObject> object) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const std::uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::lookup(HANDLE handle) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool HandleTable::close(HANDLE handle) {
    std::shared_ptr<KernelObject> object;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        object = std::move(it->second);
        t.objects.erase(it);
    }
    // The object is released outside the lock: its destructor may close other handles.
    object.reset();
    return true;
}

} // namespace sarnet

BOOL CloseHandle(HANDLE handle) {
    return sarnet::HandleTable::close(handle) ? TRUE : FALSE;
}
