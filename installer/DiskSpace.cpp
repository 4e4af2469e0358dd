/*
 * Checks free space on the volumes of the installation and TEMP directories, walking up to an
 * existing ancestor when a directory cannot be measured. GetFreeSpace queries one path,
 * FreeSpaceSuffices compares the bytes, and directoryPasses repeats the query on ever shorter
 * parents until one answers or none is left.
 */
#include "installer/DiskSpace.h"

#include "platform/fs/Environment.h"
#include "platform/fs/Folders.h"

#include <utility>

namespace {

bool directoryPasses(std::string directory, DWORD required) {
    ULONGLONG freeBytes = 0;
    // Example: "C:\New\App" fails, then "C:\New" fails, then "C:" becomes "C:\" and is measured;
    // if even that fails, its parent is "C:\" again, so the directory passes.
    while (!GetFreeSpace(directory, freeBytes)) {
        // A first installation names a directory that is not there yet: measure its parent.
        const auto separator = directory.find_last_of("\\/");
        // A name with no separator, or with only a leading one, has no parent to try and passes.
        if (separator == std::string::npos || separator == 0) {
            return true;
        }
        std::string parent = directory.substr(0, separator);
        if (parent.size() == 2 && parent[1] == ':') {
            parent += '\\';
        }
        if (parent == directory) {
            return true;
        }
        directory = std::move(parent);
    }
    return FreeSpaceSuffices(freeBytes, required);
}

} // namespace

bool GetFreeSpace(const std::string& path, ULONGLONG& freeBytes) {
    std::string directory = path;
    if (directory.starts_with("\\\\") && !directory.ends_with('\\')) {
        directory += '\\';
    }
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(directory.c_str(), &available, nullptr, nullptr)) {
        return false;
    }
    freeBytes = available.QuadPart;
    return true;
}

bool FreeSpaceSuffices(ULONGLONG freeBytes, DWORD required) {
    // 0x100000000 is 4 GiB, and no DWORD requirement can exceed that; below it the cast keeps the
    // whole value.
    if (freeBytes >= 0x100000000ull) {
        return true;
    }
    return static_cast<DWORD>(freeBytes) >= required;
}

bool CheckAvailableDiskSpace(const std::string& installationDirectory, DWORD required,
                             DWORD requiredTemp) {
    if (!directoryPasses(installationDirectory, required)) {
        return false;
    }
    char temp[MAX_PATH] = {};
    // When TEMP is missing or longer than the buffer, the temporary directory is not checked.
    const DWORD length = GetEnvironmentVariableA("TEMP", temp, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return true;
    }
    return directoryPasses(temp, requiredTemp);
}
