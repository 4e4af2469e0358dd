/*
 * Wraps one dlopen handle together with the load address that dladdr reports, which serves as the
 * HMODULE. At construction it looks up the module's resource table through its own symbol().
 * symbol() accepts only addresses whose containing object starts at that same base.
 */
#include "platform/kernel/LoadedModule.h"

#include <dlfcn.h>
#include <link.h>

namespace sarnet {

LoadedModule::LoadedModule(void* dlHandle, HMODULE handle, std::filesystem::path path, Kind kind)
    : m_dlHandle(dlHandle), m_handle(handle), m_path(std::move(path)), m_kind(kind),
      m_resources(static_cast<const SarnetResourceEntry*>(symbol(SARNET_RESOURCE_TABLE_SYMBOL))) {}

std::shared_ptr<LoadedModule> LoadedModule::fromDlHandle(void* dlHandle, std::filesystem::path path,
                                                         Kind kind) {
    link_map* map = nullptr;
    if (dlHandle == nullptr || dlinfo(dlHandle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return nullptr;
    }
    // The dynamic section lies inside the object; its mapping's start is the load address.
    const HMODULE base = baseOf(map->l_ld);
    if (base == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<LoadedModule>(new LoadedModule(dlHandle, base, std::move(path), kind));
}

LoadedModule::~LoadedModule() {
    // Program and Platform handles are never closed here.
    if (m_kind == Kind::Library && m_dlHandle != nullptr) {
        dlclose(m_dlHandle);
    }
}

void* LoadedModule::symbol(const char* name) const {
    void* address = dlsym(m_dlHandle, name);
    // dlsym also searches the module's dependencies; only the module's own exports count.
    if (address == nullptr || baseOf(address) != m_handle) {
        return nullptr;
    }
    return address;
}

HMODULE LoadedModule::baseOf(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0) {
        return nullptr;
    }
    // dli_fbase is the start of the mapped object that contains the address.
    return static_cast<HMODULE>(info.dli_fbase);
}

} // namespace sarnet
