/*
 * Implements _fsopen and _access for Windows paths. _fsopen turns the fopen mode and the _SH_ flag
 * into access, disposition and share bits. It then resolves the path, opens a FileObject and wraps
 * that in a TextStream of the chosen type. Failures set errno through errnoFor, and a failed open
 * also sets the last error. _access resolves and stats the path.
 */
#include "platform/fs/Stdio.h"

#include "platform/fs/FileInfo.h"
#include "platform/fs/FileObject.h"
#include "platform/fs/Files.h"
#include "platform/fs/TextStream.h"
#include "platform/fs/WindowsPath.h"
#include "platform/kernel/LastError.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Windows codes that are not listed become EINVAL.
int errnoFor(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EINVAL;
    }
}

struct StreamMode {
    DWORD access = 0;
    DWORD disposition = 0;
    bool append = false;
    bool text = true;
    std::string cookieMode;
};

// "w" truncates or creates (CREATE_ALWAYS). "a" opens or creates and marks every write as an
// append. The stream is text unless 'b' is given.
bool parseMode(const char* mode, StreamMode& out) {
    if (mode == nullptr) {
        return false;
    }
    switch (*mode) {
    case 'r':
        out.access = GENERIC_READ;
        out.disposition = OPEN_EXISTING;
        break;
    case 'w':
        out.access = GENERIC_WRITE;
        out.disposition = CREATE_ALWAYS;
        break;
    case 'a':
        out.access = GENERIC_WRITE;
        out.disposition = OPEN_ALWAYS;
        out.append = true;
        break;
    default:
        return false;
    }
    out.cookieMode = std::string(1, *mode);
    bool typed = false;
    // Scanning stops at ',', so anything after a comma, such as an encoding option, is ignored.
    for (const char* c = mode + 1; *c != '\0' && *c != ','; ++c) {
        switch (*c) {
        case '+':
            // '+' gives read and write whatever the first letter was, so "a+" reads as well as
            // appends.
            out.access = GENERIC_READ | GENERIC_WRITE;
            // cookieMode keeps only the first letter and '+', so "rb+" passes "r+" to TextStream.
            out.cookieMode += '+';
            break;
        case 't':
        case 'b':
            // Only one of 't' and 'b' may appear, so "rtb" is rejected.
            if (typed) {
                return false;
            }
            typed = true;
            out.text = *c == 't';
            break;
        case 'c':
        case 'n':
        case 'S':
        case 'R':
        case 'T':
        case 'N':
            break; // caching hints
        default:
            return false;
        }
    }
    return true;
}

// None of the _SH_ values grants FILE_SHARE_DELETE, so a stream opened here blocks deletion and
// renaming of its file by this process.
bool shareFor(int shareFlag, DWORD& share) {
    switch (shareFlag) {
    case _SH_DENYRW:
        share = 0;
        return true;
    case _SH_DENYWR:
        share = FILE_SHARE_READ;
        return true;
    case _SH_DENYRD:
        share = FILE_SHARE_WRITE;
        return true;
    case _SH_DENYNO:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        return true;
    default:
        return false;
    }
}

} // namespace

FILE* _fsopen(const char* fileName, const char* mode, int shareFlag) {
    StreamMode parsed;
    DWORD share = 0;
    if (fileName == nullptr || !parseMode(mode, parsed) || !shareFor(shareFlag, share)) {
        errno = EINVAL;
        return nullptr;
    }
    const auto path = sarnet::WindowsPath::resolve(fileName);
    if (!path) {
        // errno comes from whatever the last error is after the failed resolve.
        errno = errnoFor(GetLastError());
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    auto file = sarnet::FileObject::open(
        {*path, parsed.access, share, parsed.disposition, 0, parsed.append}, error);
    if (!file) {
        SetLastError(error);
        errno = errnoFor(error);
        return nullptr;
    }
    return sarnet::TextStream::open(std::move(file), parsed.text, parsed.cookieMode.c_str());
}

int _access(const char* path, int mode) {
    // Any value other than 0, 2, 4 or 6 is invalid.
    if (mode != 0 && mode != 2 && mode != 4 && mode != 6) {
        errno = EINVAL;
        return -1;
    }
    const auto unix = sarnet::WindowsPath::resolve(path);
    struct stat st {};
    if (!unix || ::stat(unix->c_str(), &st) != 0) {
        errno = ENOENT;
        return -1;
    }
    // Only the write bit is tested, so mode 4 succeeds for any existing path.
    if ((mode & 2) != 0 && sarnet::FileInfo::isReadOnly(st)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}
