/*
 * Chooses the prefix folder from SARNET_PREFIX, then HOME, then /tmp. The first time a process
 * meets a given prefix, it builds that prefix's Windows folder tree and links in the tool programs
 * found beside the loaded library. Each path getter calls root(), so the environment is read again
 * every time. A mutex-guarded set of normalized prefixes keeps creation to once per distinct
 * prefix per process.
 */
#include "platform/fs/Prefix.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <set>

namespace sarnet {

std::filesystem::path Prefix::root() {
    std::filesystem::path path;
    if (const char* env = std::getenv("SARNET_PREFIX"); env != nullptr && *env != '\0') {
        path = env;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        path = std::filesystem::path(home) / ".sarnet";
    } else {
        path = "/tmp/.sarnet";
    }
    // Normalizing makes "a/../p" and "p" one set entry. A relative SARNET_PREFIX is resolved
    // against the current folder at the time of the call.
    path = std::filesystem::absolute(path).lexically_normal();

    static std::mutex mutex;
    static std::set<std::filesystem::path> created;
    std::lock_guard lock(mutex);
    // The prefix is recorded before creation and creation errors are ignored, so a failed creation
    // is not retried in this process.
    if (created.insert(path).second) {
        create(path);
    }
    return path;
}

void Prefix::create(const std::filesystem::path& root) {
    std::error_code ec;
    const auto c = root / "drive_c";
    // Errors are ignored. This builds the folders that Folders.cpp reports: system32, Temp, and
    // Program Files with Common Files.
    std::filesystem::create_directories(c / "WINDOWS" / "system32", ec);
    std::filesystem::create_directories(c / "WINDOWS" / "Temp", ec);
    std::filesystem::create_directories(c / "Program Files" / "Common Files", ec);
    std::filesystem::create_directories(root / "urlcache", ec);
    linkTools(root, toolDirectory());
}

std::filesystem::path Prefix::toolDirectory() {
    Dl_info info{};
    // dladdr on a function of this code gives the file it was loaded from. canonical then resolves
    // links, so the tools are looked for beside the real file.
    if (::dladdr(reinterpret_cast<void*>(&Prefix::toolDirectory), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    std::error_code ec;
    const auto library = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path() : library.parent_path();
}

void Prefix::linkTools(const std::filesystem::path& root, const std::filesystem::path& toolDir) {
    if (toolDir.empty()) {
        return;
    }
    const auto windows = root / "drive_c" / "WINDOWS";
    const struct {
        const char* tool;
        std::filesystem::path link;
    } tools[] = {
        {"hh", windows / "hh.exe"},
        {"regsvr32", windows / "system32" / "Regsvr32.exe"},
    };
    for (const auto& t : tools) {
        std::error_code ec;
        const auto target = toolDir / t.tool;
        // A tool that is not a regular file beside the library is skipped.
        if (!std::filesystem::is_regular_file(target, ec)) {
            continue;
        }
        // A link left by an earlier build that is gone is replaced; a real file is kept.
        const auto status = std::filesystem::symlink_status(t.link, ec);
        // A dangling link is removed and recreated. Any other existing entry at the link path is
        // left untouched.
        if (std::filesystem::is_symlink(status) && !std::filesystem::exists(t.link, ec)) {
            std::filesystem::remove(t.link, ec);
        } else if (std::filesystem::exists(status)) {
            continue;
        }
        std::filesystem::create_symlink(target, t.link, ec);
    }
}

} // namespace sarnet
