// Windows paths onto the Linux file system: drive C: is the prefix's drive_c, Z: the root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sarnet {

class PathMapper {
public:
    // Windows path -> Linux path. Drive C: is <prefix>/drive_c, Z: is the Linux root, both
    // separators, drive letters in either case, existing components matched
    // case-insensitively (first match), ".." never climbs above the drive root, relative
    // paths are relative to the current directory. std::nullopt for an unmappable path
    // (unknown drive, empty).
    static std::optional<std::filesystem::path> toUnix(std::string_view windowsPath);

    // Linux path -> Windows path: inside <prefix>/drive_c gives C:\..., anything else Z:\...
    static std::string toWindows(const std::filesystem::path& unixPath);
};

} // namespace sarnet
