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

    // Where the platform library lies: beside it are the programs that play the system tools.
    static std::filesystem::path toolDirectory();

    // Links the system tools of `toolDir` into the prefix at `root` (C:\WINDOWS\hh.exe,
    // C:\WINDOWS\system32\Regsvr32.exe); a tool that is not there is left out.
    static void linkTools(const std::filesystem::path& root, const std::filesystem::path& toolDir);

private:
    static void create(const std::filesystem::path& root);
};

} // namespace sarnet
