// One loaded module: the program, the platform library itself, or a shared object that a
// LoadLibrary call (or someone else's loader) brought in. Its HMODULE is its load address, so
// that any address inside it leads back to it.
#pragma once

#include "platform/base/Types.h"
#include "platform/kernel/ResourceDirectory.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace sarnet {

class LoadedModule {
public:
    enum class Kind { Program, Platform, Library };

    // Takes over one reference of `dlHandle` (closed with the Module unless it is the program
    // or the platform). Nothing when the handle does not lead to a mapped object.
    static std::shared_ptr<LoadedModule> fromDlHandle(void* dlHandle, std::filesystem::path path,
                                                      Kind kind);
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule();

    HMODULE handle() const { return m_handle; }
    Kind kind() const { return m_kind; }
    // The Linux path it was loaded from, as found (links not resolved).
    const std::filesystem::path& path() const { return m_path; }

    // An exported symbol of this module itself (not of the modules it depends on).
    void* symbol(const char* name) const;

    // The resources embedded in the module (none when it has no table).
    const ResourceDirectory& resources() const { return m_resources; }

    // The load address of the object that holds `address`, or null.
    static HMODULE baseOf(const void* address);

private:
    LoadedModule(void* dlHandle, HMODULE handle, std::filesystem::path path, Kind kind);

    void* m_dlHandle;
    HMODULE m_handle;
    std::filesystem::path m_path;
    Kind m_kind;
    ResourceDirectory m_resources;
};

} // namespace sarnet
