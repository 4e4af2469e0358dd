// What the platform reports about a file: attributes and times from a Linux stat.
#pragma once

#include "platform/base/Types.h"

#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

namespace sarnet {

class FileInfo {
public:
    // The read-only attribute is the owner's missing write permission.
    static bool isReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }
    static DWORD attributes(const struct stat& st);
    // A symbolic link is reported as itself: a reparse point, and a directory when it leads to
    // one (a dangling link counts as a file link). 0 when `path` is not a link.
    static DWORD linkAttributes(const std::filesystem::path& path);
    // 100-nanosecond intervals since 1601-01-01.
    static FILETIME fileTime(const struct timespec& time);
};

} // namespace sarnet
