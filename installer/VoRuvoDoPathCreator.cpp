/*
 * Creates every missing directory along a path, from the top down. CreatePath splits off a drive
 * prefix, then cuts the rest at each slash or backslash and creates each growing prefix with
 * createPart. createPart calls CreateDirectoryA only when PathExists finds nothing there, and the
 * first failure stops the walk.
 */
#include "installer/VoRuvoDoPathCreator.h"

#include "platform/fs/Files.h"
#include "platform/fs/Find.h"

#include <algorithm>

VoRuvoDoPathCreator::~VoRuvoDoPathCreator() = default;

// npos is larger than any index, so min picks the earlier separator, or npos when there is none.
std::size_t VoRuvoDoPathCreator::FindSeparator(const std::string& value) const {
    return std::min(value.find('/'), value.find('\\'));
}

bool VoRuvoDoPathCreator::PathExists(const std::string& path) const {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return true;
}

bool VoRuvoDoPathCreator::createPart(const std::string& directory) {
    if (PathExists(directory)) {
        return true;
    }
    return CreateDirectoryA(directory.c_str(), nullptr) != FALSE;
}

bool VoRuvoDoPathCreator::CreatePath(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::string prefix;
    std::string rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        prefix = path.substr(0, 2);
        rest = path.substr(2);
        if (!rest.empty() && FindSeparator(rest) == 0) {
            rest.erase(0, 1);
        }
    }
    // Example: "C:\a/b\c" has prefix "C:" and rest "a/b\c". The loop creates "C:\a" and "C:\a\b",
    // and the last call creates "C:\a\b\c".
    for (auto separator = FindSeparator(rest); separator != npos; separator = FindSeparator(rest)) {
        prefix += '\\';
        prefix += rest.substr(0, separator);
        rest.erase(0, separator + 1);
        if (!createPart(prefix)) {
            return false;
        }
    }
    // A path that ends with a separator names no further directory.
    if (rest.empty()) {
        return true;
    }
    return createPart(prefix + '\\' + rest);
}
