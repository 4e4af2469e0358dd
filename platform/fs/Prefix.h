// The prefix: one workstation's Windows side, like a Wine prefix.
#pragma once

#include <filesystem>

namespace sarnet {

class Prefix {
public:
    // SARNET_PREFIX, or ~/.sarnet. Read on every call so that a process (a test) may switch
    // prefixes; the folders of a workstation are created the first time a prefix is used.
    static std::filesystem::path root();

    static std::filesystem::path driveC() { return root() / "drive_c"; }
    static std::filesystem::path registryDatabase() { return root() / "registry.db"; }
    static std::filesystem::path urlCache() { return root() / "urlcache"; }

private:
    static void create(const std::filesystem::path& root);
};

} // namespace sarnet
