/*
 * Keeps a process-wide list of registered type library descriptors under a mutex. Constructing a
 * TypeLibRegistration adds its pointer and destroying it removes the pointer. forModule maps each
 * descriptor's address to the loaded module whose PT_LOAD segment contains it, then compares that
 * file with the given path. The list and mutex are function-local statics, so they are built on
 * first use, even from another static constructor.
 */
#include "platform/com/TypeLibRegistration.h"

#include <algorithm>
#include <link.h>
#include <mutex>

namespace sarnet::com {

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<const TypeLibDescriptor*>& registered() {
    static std::vector<const TypeLibDescriptor*> libraries;
    return libraries;
}

struct ModuleSearch {
    std::uintptr_t address;
    std::filesystem::path path;
    bool found = false;
};

// dl_iterate_phdr callback: a nonzero return stops the iteration at the first module with a
// PT_LOAD segment covering the address.
int visitModule(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& header = info->dlpi_phdr[i];
        std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && search->address >= start &&
            search->address < start + header.p_memsz) {
            // The main program has no name in the list.
            search->path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
            search->found = true;
            return 1;
        }
    }
    return 0;
}

// The file of the module whose image holds `address`.
std::filesystem::path moduleOf(const void* address) {
    // If no module matches, the path stays empty and forModule skips that library.
    ModuleSearch search{reinterpret_cast<std::uintptr_t>(address), {}};
    dl_iterate_phdr(visitModule, &search);
    return search.path;
}

} // namespace

TypeLibRegistration::TypeLibRegistration(const TypeLibDescriptor* library) : m_library(library) {
    std::lock_guard lock(registryMutex());
    registered().push_back(library);
}

TypeLibRegistration::~TypeLibRegistration() {
    std::lock_guard lock(registryMutex());
    auto& libraries = registered();
    // Every entry equal to this pointer is removed, so two registrations of one descriptor both
    // disappear when either is destroyed.
    libraries.erase(std::remove(libraries.begin(), libraries.end(), m_library), libraries.end());
}

std::vector<const TypeLibDescriptor*>
TypeLibRegistration::forModule(const std::filesystem::path& modulePath) {
    std::vector<const TypeLibDescriptor*> found;
    // The lock stays held across module iteration and file comparison. The error_code overload of
    // equivalent returns false instead of throwing when a path cannot be checked.
    std::lock_guard lock(registryMutex());
    for (const TypeLibDescriptor* library : registered()) {
        std::error_code error;
        std::filesystem::path module = moduleOf(library);
        if (!module.empty() && std::filesystem::equivalent(module, modulePath, error)) {
            found.push_back(library);
        }
    }
    return found;
}

} // namespace sarnet::com
