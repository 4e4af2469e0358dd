#include "platform/fs/Prefix.h"

#include <cstdlib>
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
    path = std::filesystem::absolute(path).lexically_normal();

    static std::mutex mutex;
    static std::set<std::filesystem::path> created;
    std::lock_guard lock(mutex);
    if (created.insert(path).second) {
        create(path);
    }
    return path;
}

void Prefix::create(const std::filesystem::path& root) {
    std::error_code ec;
    const auto c = root / "drive_c";
    std::filesystem::create_directories(c / "WINDOWS" / "system32", ec);
    std::filesystem::create_directories(c / "WINDOWS" / "Temp", ec);
    std::filesystem::create_directories(c / "Program Files", ec);
    std::filesystem::create_directories(root / "urlcache", ec);
}

} // namespace sarnet
