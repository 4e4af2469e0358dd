// The checks every file call makes on a Windows path before it touches the file system.
#pragma once

#include "platform/base/Types.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace sarnet {

class WindowsPath {
public:
    // The Linux path for a path handed to a file call. On failure the last error is set:
    // ERROR_PATH_NOT_FOUND for no or an empty path or an unknown drive, ERROR_INVALID_NAME for
    // a name with a character the platform forbids.
    static std::optional<std::filesystem::path> resolve(LPCSTR windowsPath);

    // The error for a path that is not there: ERROR_FILE_NOT_FOUND when its folder exists,
    // ERROR_PATH_NOT_FOUND when the folder is missing too.
    static DWORD missingError(const std::filesystem::path& path);

    // True when a name below the drive holds < > : " | ? * or a control character.
    static bool hasInvalidCharacter(std::string_view windowsPath);

    // True for C:\ and Z:\ themselves.
    static bool isDriveRoot(const std::filesystem::path& path);
};

} // namespace sarnet
