// The modules of this process, each loaded once (by its canonical path) and reference
// counted. Names of the platform's own libraries (User32.dll, Kernel32.dll, ...) all mean
// the platform library, which is never unloaded; so is the program.
#pragma once

#include "platform/kernel/LoadedModule.h"

#include <map>
#include <mutex>
#include <string>

namespace sarnet {

class ModuleList {
public:
    // LoadLibrary: a Windows path, or a bare name looked up beside the program, in the system
    // folder and in the Windows folder (".dll" added when the name has no extension). Null
    // with ERROR_MOD_NOT_FOUND or ERROR_BAD_FORMAT in `error`.
    static std::shared_ptr<LoadedModule> load(std::string_view name, DWORD& error);
    // FreeLibrary: drops one reference; the module is unloaded when none remain.
    static bool release(HMODULE handle);
    // Adds a reference (pin: the module stays for the life of the process).
    static void addReference(HMODULE handle, bool pin);

    static std::shared_ptr<LoadedModule> program();
    static std::shared_ptr<LoadedModule> platform();
    // A loaded module by file name or path, as GetModuleHandle finds it.
    static std::shared_ptr<LoadedModule> byName(std::string_view name);
    // The module whose load address is `handle`, also one loaded by someone else.
    static std::shared_ptr<LoadedModule> byHandle(HMODULE handle);
    static std::shared_ptr<LoadedModule> byAddress(const void* address);

    static bool isPlatformName(std::string_view fileName);

private:
    struct Entry {
        std::shared_ptr<LoadedModule> module;
        std::filesystem::path canonical;
        long references = 0;
        bool pinned = false;
    };

    ModuleList();
    static ModuleList& instance();
    std::shared_ptr<LoadedModule> loadLocked(const std::filesystem::path& path, DWORD& error);
    std::shared_ptr<LoadedModule> discoverLocked(HMODULE base);
    std::shared_ptr<LoadedModule> platformLocked();
    std::shared_ptr<LoadedModule> programLocked();

    std::recursive_mutex m_mutex; // recursive: a module's constructors may load modules
    std::map<HMODULE, Entry> m_entries;
};

} // namespace sarnet
