/*
 * Turns the path a file call receives into a Linux path, setting the platform's last error when
 * that fails, and also picks the error for a missing path and tells a drive root apart. resolve
 * rejects a null or empty path first, then forbidden characters, and only then asks PathMapper for
 * the mapping.
 */
#include "platform/fs/WindowsPath.h"

#include "platform/fs/FileName.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/LastError.h"

#include <cctype>

namespace sarnet {

std::optional<std::filesystem::path> WindowsPath::resolve(LPCSTR windowsPath) {
    if (windowsPath == nullptr || *windowsPath == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    if (hasInvalidCharacter(windowsPath)) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    auto path = PathMapper::toUnix(windowsPath);
    if (!path) {
        // The last error is set only on failure; a successful resolve leaves it untouched.
        SetLastError(ERROR_PATH_NOT_FOUND);
    }
    return path;
}

DWORD WindowsPath::missingError(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code keeps is_directory from throwing; a check that fails counts as no folder and
    // gives ERROR_PATH_NOT_FOUND.
    return std::filesystem::is_directory(path.parent_path(), ec) ? ERROR_FILE_NOT_FOUND
                                                                 : ERROR_PATH_NOT_FOUND;
}

bool WindowsPath::hasInvalidCharacter(std::string_view windowsPath) {
    std::string_view rest = windowsPath;
    if (rest.substr(0, 4) == "\\\\?\\") {
        rest.remove_prefix(4);
    }
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        rest.remove_prefix(2);
    }
    return FileName::hasInvalidCharacter(rest);
}

bool WindowsPath::isDriveRoot(const std::filesystem::path& path) {
    // Three characters means a drive letter, its colon and one backslash.
    return PathMapper::toWindows(path).size() == 3;
}

} // namespace sarnet
