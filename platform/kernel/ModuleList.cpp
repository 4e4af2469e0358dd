/*
 * Keeps the process's modules, keyed by load address. Each entry holds the LoadedModule, its
 * canonical path, a reference count and a pinned flag, all guarded by one mutex that the public
 * calls take before calling the *Locked helpers. Names gain .dll when they lack an extension, and
 * the platform's own DLL names resolve to this library. Other names are found as files through
 * PathMapper, in the program's folder and then the system folders. The program and platform
 * entries are created on first use, are pinned and ignore releases. A module that another loader
 * brought in is adopted with a dlopen reference of its own the first time a handle or address
 * names it.
 */
#include "platform/kernel/ModuleList.h"

#include "platform/fs/FileName.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/LastError.h"

#include <algorithm>
#include <dlfcn.h>
#include <link.h>
#include <vector>

namespace sarnet {
namespace {

namespace fs = std::filesystem;

// The platform's own libraries, whose calls our platform library exports.
constexpr std::string_view kPlatformNames[] = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "gdi32.dll",
    "kernel32.dll", "msvcrt.dll",   "ntdll.dll",    "ole32.dll",   "oleaut32.dll",
    "setupapi.dll", "shell32.dll",  "shfolder.dll", "shlwapi.dll", "urlmon.dll",
    "user32.dll",   "version.dll",  "wininet.dll",  "ws2_32.dll",  "wsock32.dll",
};

// The file name part of a Windows or Linux path.
std::string_view fileNameOf(std::string_view path) {
    // Both separators count because names arrive as Windows or Linux paths.
    const auto slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The platform adds ".dll" to a module name without an extension; a trailing dot means
// "no extension" and is dropped.
std::string withDefaultExtension(std::string_view name) {
    std::string result(name);
    // For example, foo. becomes foo, foo becomes foo.dll, and foo.ocx stays. Only the file name
    // part is checked for a dot.
    if (!result.empty() && result.back() == '.') {
        result.pop_back();
    } else if (fileNameOf(result).find('.') == std::string_view::npos) {
        result += ".dll";
    }
    return result;
}

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    return fs::is_regular_file(path, ec);
}

// Where a bare module name is looked for: beside the program, the system folder, the Windows
// folder.
std::vector<std::string> searchFolders() {
    std::error_code ec;
    // If /proc/self/exe cannot be read, only the two fixed folders are searched.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    std::vector<std::string> folders;
    if (!ec) {
        folders.push_back(PathMapper::toWindows(program.parent_path()));
    }
    folders.emplace_back("C:\\WINDOWS\\system32");
    folders.emplace_back("C:\\WINDOWS");
    return folders;
}

std::optional<fs::path> findModuleFile(const std::string& name) {
    const bool bare = name.find_first_of("\\/:") == std::string::npos;
    if (!bare) {
        // A Linux path that names a file is taken as it is (modules found by other loaders).
        if (name.front() == '/' && isRegularFile(name)) {
            return fs::path(name).lexically_normal();
        }
        auto mapped = PathMapper::toUnix(name);
        if (mapped && isRegularFile(*mapped)) {
            return mapped;
        }
        return std::nullopt;
    }
    // The first folder holding the file wins.
    for (const auto& folder : searchFolders()) {
        auto mapped = PathMapper::toUnix(folder + "\\" + name);
        if (mapped && isRegularFile(*mapped)) {
            return mapped;
        }
    }
    return std::nullopt;
}

} // namespace

ModuleList::ModuleList() = default;

ModuleList& ModuleList::instance() {
    static auto* list = new ModuleList; // modules stay loaded to the end of the process
    return *list;
}

bool ModuleList::isPlatformName(std::string_view fileName) {
    // The extension is added first, so KERNEL32 matches kernel32.dll case-insensitively.
    const std::string name = withDefaultExtension(fileName);
    return std::any_of(std::begin(kPlatformNames), std::end(kPlatformNames),
                       [&](std::string_view p) { return FileName::equalIgnoreCase(p, name); });
}

std::shared_ptr<LoadedModule> ModuleList::platformLocked() {
    // The base of the object holding this function, which is the platform library; computed once.
    static const HMODULE base =
        LoadedModule::baseOf(reinterpret_cast<const void*>(&isPlatformName));
    if (auto it = m_entries.find(base); it != m_entries.end()) {
        return it->second.module;
    }
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&isPlatformName), &info);
    // RTLD_NOLOAD gives a handle to the already loaded library without loading anything.
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    auto module = LoadedModule::fromDlHandle(handle, info.dli_fname, LoadedModule::Kind::Platform);
    if (module) {
        std::error_code ec;
        // Pinned with one reference. The canonical path is left empty if canonical() fails.
        m_entries[module->handle()] = Entry{module, fs::canonical(module->path(), ec), 1, true};
    }
    return module;
}

std::shared_ptr<LoadedModule> ModuleList::programLocked() {
    // dlopen(nullptr) gives the main program; the handle is kept for the life of the process.
    static void* const handle = dlopen(nullptr, RTLD_NOW);
    const HMODULE base = [] {
        link_map* map = nullptr;
        return dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? LoadedModule::baseOf(map->l_ld)
                                                          : nullptr;
    }();
    if (auto it = m_entries.find(base); it != m_entries.end()) {
        return it->second.module;
    }
    std::error_code ec;
    auto module = LoadedModule::fromDlHandle(handle, fs::read_symlink("/proc/self/exe", ec),
                                             LoadedModule::Kind::Program);
    if (module) {
        m_entries[module->handle()] = Entry{module, fs::canonical(module->path(), ec), 1, true};
    }
    return module;
}

std::shared_ptr<LoadedModule> ModuleList::program() {
    auto& list = instance();
    std::lock_guard lock(list.m_mutex);
    return list.programLocked();
}

std::shared_ptr<LoadedModule> ModuleList::platform() {
    auto& list = instance();
    std::lock_guard lock(list.m_mutex);
    return list.platformLocked();
}

std::shared_ptr<LoadedModule> ModuleList::load(std::string_view name, DWORD& error) {
    auto& list = instance();
    std::lock_guard lock(list.m_mutex);
    // A name with an embedded NUL would be cut short once passed as a C string, so it is refused.
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        error = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    const std::string fullName = withDefaultExtension(name);
    const bool platformName = isPlatformName(fileNameOf(fullName));
    if (platformName && fileNameOf(fullName).size() == fullName.size()) {
        return list.platformLocked();
    }
    const auto path = findModuleFile(fullName);
    if (!path) {
        if (platformName) {
            return list.platformLocked();
        }
        error = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    return list.loadLocked(*path, error);
}

std::shared_ptr<LoadedModule> ModuleList::loadLocked(const fs::path& path, DWORD& error) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(path, ec);
    // The same file reached through another name or a link only gains a reference. Empty canonical
    // paths never match, so two failed canonical() calls are not taken as one file.
    for (auto& [base, entry] : m_entries) {
        if (!entry.canonical.empty() && entry.canonical == canonical) {
            ++entry.references;
            return entry.module;
        }
    }
    // RTLD_LOCAL keeps the module's symbols out of lookups for libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = dlerror();
        // A missing library it depends on reads like a missing module; anything else is a
        // file that is not a loadable module.
        const bool missing = message != nullptr &&
                             std::string_view(message).find("cannot open shared object file") !=
                                 std::string_view::npos;
        error = missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_FORMAT;
        return nullptr;
    }
    auto module = LoadedModule::fromDlHandle(handle, path, LoadedModule::Kind::Library);
    if (!module) {
        // No LoadedModule took over the handle, so it is closed here.
        dlclose(handle);
        error = ERROR_BAD_FORMAT;
        return nullptr;
    }
    if (auto it = m_entries.find(module->handle()); it != m_entries.end()) {
        // Someone else loaded it first (a link, another loader); our Module shares its base.
        ++it->second.references;
        if (it->second.canonical.empty()) {
            it->second.canonical = canonical;
        }
        return it->second.module;
    }
    // Unpinned, with the one reference of this load.
    m_entries[module->handle()] = Entry{module, canonical, 1, false};
    return module;
}

bool ModuleList::release(HMODULE handle) {
    auto& list = instance();
    // `unloaded` is declared before the lock, so it is destroyed after the mutex is released and
    // its dlclose runs unlocked.
    std::shared_ptr<LoadedModule> unloaded;
    std::lock_guard lock(list.m_mutex);
    const auto it = list.m_entries.find(handle);
    if (it == list.m_entries.end()) {
        // An unknown handle that names a loaded object is adopted, and the release succeeds
        // without changing any count.
        return list.discoverLocked(handle) != nullptr;
    }
    Entry& entry = it->second;
    // Pinned, program and platform entries ignore releases.
    if (entry.pinned || entry.module->kind() != LoadedModule::Kind::Library) {
        return true;
    }
    // A module loaded twice needs two releases before its entry goes.
    if (--entry.references <= 0) {
        unloaded = std::move(entry.module); // dlclose after the entry is gone
        list.m_entries.erase(it);
    }
    return true;
}

void ModuleList::addReference(HMODULE handle, bool pin) {
    auto& list = instance();
    std::lock_guard lock(list.m_mutex);
    // Handles that name no loaded object are ignored.
    if (!list.discoverLocked(handle)) {
        return;
    }
    // discoverLocked has just made sure the entry exists, so operator[] finds it rather than
    // creating one.
    Entry& entry = list.m_entries[handle];
    ++entry.references;
    entry.pinned = entry.pinned || pin;
}

std::shared_ptr<LoadedModule> ModuleList::discoverLocked(HMODULE base) {
    if (auto it = m_entries.find(base); it != m_entries.end()) {
        return it->second.module;
    }
    // A null base never names a module here; callers that mean the program pass it elsewhere.
    if (base == nullptr) {
        return nullptr;
    }
    if (auto program = programLocked(); program && program->handle() == base) {
        return program;
    }
    if (auto platform = platformLocked(); platform && platform->handle() == base) {
        return platform;
    }
    Dl_info info{};
    // The handle must be the exact start of a loaded object; an address inside one is refused.
    if (dladdr(base, &info) == 0 || info.dli_fbase != base || info.dli_fname == nullptr) {
        return nullptr;
    }
    // Loaded by someone else: hold our own reference so that the module stays while listed.
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    auto module = LoadedModule::fromDlHandle(handle, info.dli_fname, LoadedModule::Kind::Library);
    if (!module || module->handle() != base) {
        return nullptr;
    }
    std::error_code ec;
    // A count of 0 records that the entry holds only our own dlopen reference, not one from a
    // LoadLibrary call.
    m_entries[base] = Entry{module, fs::canonical(info.dli_fname, ec), 0, false};
    return module;
}

std::shared_ptr<LoadedModule> ModuleList::byHandle(HMODULE handle) {
    auto& list = instance();
    std::lock_guard lock(list.m_mutex);
    return list.discoverLocked(handle);
}

std::shared_ptr<LoadedModule> ModuleList::byAddress(const void* address) {
    // Maps any address inside a module to its base, then follows byHandle().
    return byHandle(LoadedModule::baseOf(address));
}

std::shared_ptr<LoadedModule> ModuleList::byName(std::string_view name) {
    auto& list = instance();
    std::lock_guard lock(list.m_mutex);
    // Unlike load(), a platform name with any folder resolves to this library without a file
    // search.
    if (isPlatformName(fileNameOf(name))) {
        return list.platformLocked();
    }
    const std::string fullName = withDefaultExtension(name);
    const bool bare = fullName.find_first_of("\\/:") == std::string::npos;
    std::optional<fs::path> canonical;
    if (!bare) {
        std::error_code ec;
        if (auto mapped = findModuleFile(fullName)) {
            // Path names match by canonical path, so links and other spellings of the same file
            // match.
            canonical = fs::canonical(*mapped, ec);
        }
        if (!canonical) {
            return nullptr;
        }
    }
    // Makes sure the program's entry exists so that its name can be found.
    list.programLocked();
    for (const auto& [base, entry] : list.m_entries) {
        const bool match =
            bare ? FileName::equalIgnoreCase(entry.module->path().filename().string(), fullName)
                 : entry.canonical == *canonical;
        if (match) {
            return entry.module;
        }
    }
    return nullptr;
}

} // namespace sarnet
