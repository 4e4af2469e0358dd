#include "installer/PathVariables.h"

#include "platform/fs/Folders.h"

#include <optional>

namespace {

// A folder read into a buffer of MAX_PATH; nothing when the call fails or it does not fit.
template <typename Reader>
std::optional<std::string> readFolder(Reader reader) {
    char buffer[MAX_PATH] = {};
    const auto length = reader(buffer);
    if (length == 0 || length >= MAX_PATH) {
        return std::nullopt;
    }
    return std::string(buffer, length);
}

std::optional<std::string> systemDirectory() {
    return readFolder([](char* buffer) { return GetSystemDirectoryA(buffer, MAX_PATH); });
}

std::optional<std::string> windowsDirectory() {
    return readFolder([](char* buffer) { return GetSystemWindowsDirectoryA(buffer, MAX_PATH); });
}

std::optional<std::string> tempDirectory() {
    return readFolder([](char* buffer) { return GetTempPathA(MAX_PATH, buffer); });
}

std::optional<std::string> programFilesDirectory() {
    char buffer[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buffer) !=
        S_OK) {
        return std::nullopt;
    }
    return std::string(buffer);
}

// Replaces the first `length` characters when the folder is known.
void replaceStart(std::string& value, std::size_t length, const std::optional<std::string>& by) {
    if (by) {
        value.replace(0, std::min(length, value.size()), *by);
    }
}

} // namespace

void ExpandPathVariables(std::string& value, const std::string& parentDirectory) {
    if (value.starts_with("$SYSTEM32")) {
        replaceStart(value, 9, systemDirectory());
    } else if (value.starts_with("$SYSTEM")) {
        replaceStart(value, 7,
                     parentDirectory.empty() ? windowsDirectory() : std::optional(parentDirectory));
    } else if (value.starts_with("$TEMP")) {
        // The temporary directory ends with a backslash, which takes the separator's place.
        replaceStart(value, 6, tempDirectory());
    } else if (value.starts_with("$PROGRAMFILES")) {
        replaceStart(value, 13, programFilesDirectory());
    }
}
