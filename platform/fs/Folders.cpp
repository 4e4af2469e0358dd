/*
 * Answers Windows folder queries on top of the Linux file system. Fixed locations come from the
 * C:\WINDOWS constants. The temp path comes from TMP or TEMP, and the current folder goes through
 * PathMapper. Free space comes from statvfs. String results go through OutputBuffer::copy, so each
 * getter returns the length, or the size it needs, the same way. Paths from the caller are
 * resolved with WindowsPath::resolve and checked with stat before use. errno values become Windows
 * error codes through SystemError.
 */
#include "platform/fs/Folders.h"

#include "platform/fs/Environment.h"
#include "platform/fs/OutputBuffer.h"
#include "platform/fs/PathMapper.h"
#include "platform/fs/Prefix.h"
#include "platform/fs/SystemError.h"
#include "platform/fs/WindowsPath.h"
#include "platform/kernel/LastError.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using sarnet::OutputBuffer;

namespace {

constexpr const char* kWindows = "C:\\WINDOWS";
constexpr const char* kSystem = "C:\\WINDOWS\\system32";

// Needs a drive letter, a colon and a separator, so a Linux value such as "/tmp" is rejected
// because its second character is 't' and not ':'.
bool isWindowsPath(const std::string& value) {
    return value.size() >= 3 && std::isalpha(static_cast<unsigned char>(value[0])) &&
           value[1] == ':' && (value[2] == '\\' || value[2] == '/');
}

std::string variable(const char* name) {
    char value[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // A length of 0 (unset) or of the buffer size or more (too long to fit) both give an empty
    // string, which isWindowsPath then rejects.
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

} // namespace

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    return OutputBuffer::copy(kSystem, buffer, size);
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    return OutputBuffer::copy(kWindows, buffer, size);
}

UINT GetSystemWindowsDirectoryA(LPSTR buffer, UINT size) {
    return OutputBuffer::copy(kWindows, buffer, size);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    std::string path = "C:\\WINDOWS\\Temp\\";
    // TMP is tried before TEMP. The first one that holds a drive path wins, and if neither does,
    // the default is kept.
    for (const char* name : {"TMP", "TEMP"}) {
        if (std::string value = variable(name); isWindowsPath(value)) {
            path = value;
            // isWindowsPath guarantees at least three characters, so back() is valid. A value
            // "D:\tmp" becomes "D:\tmp\".
            if (path.back() != '\\' && path.back() != '/') {
                path += '\\';
            }
            break;
        }
    }
    return OutputBuffer::copy(path, buffer, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    // Failure is reported the Windows way: the last error comes from the errno code, and the
    // result is 0, which never collides with a real length.
    if (ec) {
        SetLastError(sarnet::SystemError::fromErrno(ec.value()));
        return 0;
    }
    // The Linux folder is shown as C:\... when it lies under the prefix's drive_c and as Z:\...
    // otherwise.
    return OutputBuffer::copy(sarnet::PathMapper::toWindows(cwd), buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR pathName) {
    const auto path = sarnet::WindowsPath::resolve(pathName);
    if (!path) {
        return FALSE;
    }
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0) {
        // A missing target gets its error from WindowsPath::missingError on the resolved path. Any
        // other stat failure is mapped from errno.
        SetLastError(errno == ENOENT ? sarnet::WindowsPath::missingError(*path)
                                     : sarnet::SystemError::fromErrno(errno));
        return FALSE;
    }
    // The path exists but is not a folder, for example a regular file, so chdir is not attempted.
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (::chdir(path->c_str()) != 0) {
        sarnet::SystemError::setFromErrno();
        return FALSE;
    }
    return TRUE;
}

HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path) {
    if (path == nullptr) {
        return E_INVALIDARG;
    }
    *path = '\0';
    const char* value = nullptr;
    // The flag bits are cleared first, so CSIDL_SYSTEM | CSIDL_FLAG_CREATE (0x8025) is matched as
    // CSIDL_SYSTEM (0x25). owner, token and flags take no part in the result.
    switch (folder & ~CSIDL_FLAG_MASK) {
    case CSIDL_WINDOWS:
        value = kWindows;
        break;
    case CSIDL_SYSTEM:
        value = kSystem;
        break;
    case CSIDL_PROGRAM_FILES:
        value = "C:\\Program Files";
        break;
    case CSIDL_PROGRAM_FILES_COMMON:
        value = "C:\\Program Files\\Common Files";
        break;
    case CSIDL_COMMON_APPDATA:
        value = "C:\\ProgramData";
        break;
    default:
        return E_INVALIDARG;
    }
    // Creation is best effort: errors land in ec and are ignored, and the call still returns S_OK.
    if (folder & CSIDL_FLAG_CREATE) {
        std::error_code ec;
        if (const auto unix = sarnet::PathMapper::toUnix(value)) {
            std::filesystem::create_directories(*unix, ec);
        }
    }
    // Every value in the switch is shorter than MAX_PATH, the size the header promises for `path`.
    std::strcpy(path, value);
    return S_OK;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailable,
                         PULARGE_INTEGER totalNumberOfBytes,
                         PULARGE_INTEGER totalNumberOfFreeBytes) {
    // A null name means the current folder.
    const auto path = sarnet::WindowsPath::resolve(directoryName ? directoryName : ".");
    if (!path) {
        return FALSE;
    }
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND)
                                                         : sarnet::SystemError::fromErrno(errno));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    struct statvfs vfs {};
    if (::statvfs(path->c_str(), &vfs) != 0) {
        sarnet::SystemError::setFromErrno();
        return FALSE;
    }
    // f_frsize is preferred and f_bsize used only when it is 0. With 4096-byte units and f_bavail
    // 1000, the available free space is 4,096,000 bytes. f_bavail is the free space open to
    // unprivileged users, f_bfree all free space.
    const ULONGLONG unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    if (freeBytesAvailable != nullptr) {
        freeBytesAvailable->QuadPart = unit * vfs.f_bavail;
    }
    if (totalNumberOfBytes != nullptr) {
        totalNumberOfBytes->QuadPart = unit * vfs.f_blocks;
    }
    if (totalNumberOfFreeBytes != nullptr) {
        totalNumberOfFreeBytes->QuadPart = unit * vfs.f_bfree;
    }
    return TRUE;
}
