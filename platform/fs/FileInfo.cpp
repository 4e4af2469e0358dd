/*
 * Turns Linux stat data into the platform's attribute bits and FILETIME values. Directories and
 * files without owner write permission get their bits, and a file with neither reports
 * FILE_ATTRIBUTE_NORMAL alone.
 */
#include "platform/fs/FileInfo.h"

namespace sarnet {

DWORD FileInfo::attributes(const struct stat& st) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    if (isReadOnly(st)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

DWORD FileInfo::linkAttributes(const std::filesystem::path& path) {
    struct stat st {};
    // lstat does not follow the link, so this answers whether the path itself is a link.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return 0;
    }
    // stat follows the link; if the target is missing, stat fails and the link counts as a file
    // link.
    const bool directory = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return FILE_ATTRIBUTE_REPARSE_POINT | (directory ? FILE_ATTRIBUTE_DIRECTORY : 0);
}

FILETIME FileInfo::fileTime(const struct timespec& time) {
    constexpr std::int64_t secondsFrom1601To1970 = 11644473600LL;
    // For example, tv_sec 0 and tv_nsec 0, the 1970 epoch, gives 11644473600 * 10000000 =
    // 116444736000000000 ticks.
    const std::int64_t ticks =
        (static_cast<std::int64_t>(time.tv_sec) + secondsFrom1601To1970) * 10000000LL +
        time.tv_nsec / 100;
    // Times before 1601 would give negative ticks and are clamped to 0.
    const auto value = static_cast<std::uint64_t>(ticks < 0 ? 0 : ticks);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

} // namespace sarnet
