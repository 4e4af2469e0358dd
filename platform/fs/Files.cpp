/*
 * Implements the Win32 file calls on top of POSIX. Each call resolves Windows paths through
 * WindowsPath::resolve, maps errno to Windows error codes, and reports failure by SetLastError
 * plus FALSE or an invalid value. Handle calls (read, write, size, pointer, end of file, flush)
 * look up the FileObject in HandleTable, check the access it was opened with, and then work on its
 * descriptor. Name calls (delete, move, copy, folders, attributes) use stat() and ShareTable, so
 * an opening that did not share deletion blocks both delete and rename. FileInfo::linkAttributes
 * is consulted before stat(), so these calls act on a link itself rather than on its target.
 */
#include "platform/fs/Files.h"

#include "platform/fs/FileObject.h"
#include "platform/fs/SystemError.h"
#include "platform/fs/WindowsPath.h"
#include "platform/kernel/LastError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using sarnet::FileInfo;
using sarnet::FileObject;
using sarnet::ShareTable;
using sarnet::SystemError;
using sarnet::WindowsPath;
namespace fs = std::filesystem;

namespace {

// A null result has already set ERROR_INVALID_HANDLE, so every caller simply returns FALSE.
std::shared_ptr<FileObject> fileOf(HANDLE handle) {
    auto file = sarnet::HandleTable::get<FileObject>(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return file;
}

// stat() that tells a missing file from a missing folder the way the platform does.
bool statOrError(const fs::path& path, struct stat& st) {
    if (::stat(path.c_str(), &st) == 0) {
        return true;
    }
    SetLastError(errno == ENOENT ? WindowsPath::missingError(path) : SystemError::fromErrno(errno));
    return false;
}

// True only when each current opening of that device and inode allowed FILE_SHARE_DELETE. Rename
// and delete are refused otherwise.
bool sharesDeletion(const struct stat& st) {
    return ShareTable::allOpeningsShare({st.st_dev, st.st_ino}, FILE_SHARE_DELETE);
}

// Lets callers set the error and fail in one `return fail(...)`; false converts to FALSE.
bool fail(DWORD error) {
    SetLastError(error);
    return false;
}

bool unlinkOrError(const fs::path& path) {
    if (::unlink(path.c_str()) != 0) {
        SystemError::setFromErrno();
        return false;
    }
    return true;
}

// Moves a file's bytes to a new name (the same-device rename having failed).
bool copyContents(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // Overwriting is allowed because moveFile has already checked MOVEFILE_REPLACE_EXISTING. The
    // error_code overload keeps exceptions from crossing the C interface.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

BOOL moveFile(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
    const auto from = WindowsPath::resolve(existingFileName);
    if (!from) {
        return FALSE;
    }
    // With a null new name, MOVEFILE_DELAY_UNTIL_REBOOT deletes the file right away through
    // DeleteFileA. Without that flag the call fails.
    if (newFileName == nullptr) {
        // Only a deletion at the next restart takes no new name; there is no restart here.
        return (flags & MOVEFILE_DELAY_UNTIL_REBOOT) ? DeleteFileA(existingFileName)
                                                     : fail(ERROR_INVALID_PARAMETER);
    }
    const auto to = WindowsPath::resolve(newFileName);
    if (!to) {
        return FALSE;
    }
    struct stat source {};
    if (!statOrError(*from, source)) {
        return FALSE;
    }
    // The sharing check comes before any change on disk, so a refused move leaves both names
    // untouched.
    if (!sharesDeletion(source)) {
        return fail(ERROR_SHARING_VIOLATION);
    }
    struct stat target {};
    // lstat() judges a link that sits at the target as itself, not as what it leads to. When the
    // target is the same inode as the source, the replace checks are skipped.
    const bool targetExists = ::lstat(to->c_str(), &target) == 0;
    const bool sameFile =
        targetExists && target.st_dev == source.st_dev && target.st_ino == source.st_ino;
    if (targetExists && !sameFile) {
        if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
            return fail(ERROR_ALREADY_EXISTS);
        }
        // A replace is refused when either side is a folder, the target is read-only, or an
        // opening of the target did not share deletion.
        if (S_ISDIR(target.st_mode) || S_ISDIR(source.st_mode) || FileInfo::isReadOnly(target) ||
            !sharesDeletion(target)) {
            return fail(ERROR_ACCESS_DENIED);
        }
    }
    if (::rename(from->c_str(), to->c_str()) == 0) {
        return TRUE;
    }
    // A move across devices copies and then unlinks, but only for a regular file and only with
    // MOVEFILE_COPY_ALLOWED. If either step fails the result is ERROR_ACCESS_DENIED. MoveFileA
    // passes this flag but never REPLACE_EXISTING.
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(source.st_mode)) {
        if (copyContents(*from, *to) && ::unlink(from->c_str()) == 0) {
            return TRUE;
        }
        return fail(ERROR_ACCESS_DENIED);
    }
    // The source was found by stat() above, so ENOENT here points at the new name's folder.
    if (errno == ENOENT) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    return fail(SystemError::fromErrno(errno));
}

} // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
    const auto path = WindowsPath::resolve(fileName);
    if (!path) {
        return INVALID_HANDLE_VALUE;
    }
    FileObject::Request request;
    request.path = *path;
    request.access = desiredAccess;
    request.share = shareMode;
    request.disposition = creationDisposition;
    request.flagsAndAttributes = flagsAndAttributes;
    // open() fills this in on success as well as on failure.
    DWORD error = ERROR_SUCCESS;
    auto file = FileObject::open(request, error);
    // The error is set on success too, so a caller can tell that CREATE_ALWAYS or OPEN_ALWAYS
    // found an existing file.
    SetLastError(error);
    if (!file) {
        return INVALID_HANDLE_VALUE;
    }
    return sarnet::HandleTable::insert(std::move(file));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped) {
    // The count is cleared first, so any early failure reports 0 bytes read.
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    const auto object = fileOf(file);
    if (!object) {
        return FALSE;
    }
    // Only synchronous reads are supported, and the count pointer is required.
    if (overlapped != nullptr || bytesRead == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (buffer == nullptr && bytesToRead > 0) {
        return fail(ERROR_NOACCESS);
    }
    if (!object->canRead()) {
        return fail(ERROR_ACCESS_DENIED);
    }
    auto* bytes = static_cast<char*>(buffer);
    DWORD done = 0;
    // The loop keeps reading after short reads and retries on EINTR. It stops at end of file and
    // still succeeds. For example, asking for 100 bytes with 40 left returns TRUE with 40.
    while (done < bytesToRead) {
        const ssize_t n = ::read(object->descriptor(), bytes + done, bytesToRead - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *bytesRead = done;
            SystemError::setFromErrno();
            return FALSE;
        }
        if (n == 0) {
            break; // end of file: success with what there was
        }
        done += static_cast<DWORD>(n);
    }
    *bytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
    if (bytesWritten != nullptr) {
        *bytesWritten = 0;
    }
    const auto object = fileOf(file);
    if (!object) {
        return FALSE;
    }
    if (overlapped != nullptr || bytesWritten == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (buffer == nullptr && bytesToWrite > 0) {
        return fail(ERROR_NOACCESS);
    }
    if (!object->canWrite()) {
        return fail(ERROR_ACCESS_DENIED);
    }
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < bytesToWrite) {
        // This is the same loop as in ReadFile. A write that returns 0 is reported as
        // ERROR_DISK_FULL.
        const ssize_t n = ::write(object->descriptor(), bytes + done, bytesToWrite - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *bytesWritten = done;
            SetLastError(n == 0 ? static_cast<DWORD>(ERROR_DISK_FULL)
                                : SystemError::fromErrno(errno));
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    *bytesWritten = done;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize) {
    const auto object = fileOf(file);
    if (!object) {
        return FALSE;
    }
    if (fileSize == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    struct stat st {};
    if (::fstat(object->descriptor(), &st) != 0) {
        SystemError::setFromErrno();
        return FALSE;
    }
    // The size comes from fstat() of the open descriptor, so it reflects writes made through this
    // handle.
    fileSize->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        return INVALID_FILE_SIZE;
    }
    // For example, a size of 0x140000000 gives a high part of 1 and returns a low part of
    // 0x40000000.
    if (fileSizeHigh != nullptr) {
        *fileSizeHigh = static_cast<DWORD>(size.u.HighPart);
    }
    // A size whose low part looks like the failure value is told apart by the last error.
    SetLastError(ERROR_SUCCESS);
    return size.u.LowPart;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer,
                      DWORD moveMethod) {
    const auto object = fileOf(file);
    if (!object) {
        return FALSE;
    }
    int whence = SEEK_SET;
    switch (moveMethod) {
    case FILE_BEGIN:
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        return fail(ERROR_INVALID_PARAMETER);
    }
    // SEEK_CUR or SEEK_END with an offset of 0 gives the current position or the file size. The
    // final lseek below then sets an absolute position.
    const off_t base = whence == SEEK_SET ? 0 : ::lseek(object->descriptor(), 0, whence);
    if (base < 0) {
        SystemError::setFromErrno();
        return FALSE;
    }
    // Both overflow checks run before the addition. For example, a base of 10 with a distance of
    // -20 fails, and so does a sum past LLONG_MAX; both give ERROR_NEGATIVE_SEEK.
    if ((distanceToMove.QuadPart < 0 && base + distanceToMove.QuadPart < 0) ||
        (distanceToMove.QuadPart > 0 && base > LLONG_MAX - distanceToMove.QuadPart)) {
        return fail(ERROR_NEGATIVE_SEEK);
    }
    const off_t target = ::lseek(object->descriptor(), base + distanceToMove.QuadPart, SEEK_SET);
    if (target < 0) {
        SystemError::setFromErrno();
        return FALSE;
    }
    if (newFilePointer != nullptr) {
        newFilePointer->QuadPart = target;
    }
    return TRUE;
}

// With a high part, the low 32 bits are taken unsigned and joined to it. Without one, the distance
// is sign-extended, so -1 moves back one byte.
DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod) {
    LARGE_INTEGER distance{};
    if (distanceToMoveHigh != nullptr) {
        distance.u.LowPart = static_cast<DWORD>(distanceToMove);
        distance.u.HighPart = *distanceToMoveHigh;
    } else {
        distance.QuadPart = distanceToMove;
    }
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(file, distance, &position, moveMethod)) {
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high pointer, a position of 4 GiB or more cannot be returned.
    if (distanceToMoveHigh != nullptr) {
        *distanceToMoveHigh = position.u.HighPart;
    } else if (position.u.HighPart != 0) {
        // The position does not fit the one value there is to return it in.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // A position whose low part is 0xFFFFFFFF is a real result, so success is marked by clearing
    // the last error.
    SetLastError(ERROR_SUCCESS);
    return position.u.LowPart;
}

BOOL SetEndOfFile(HANDLE file) {
    const auto object = fileOf(file);
    if (!object) {
        return FALSE;
    }
    if (!object->canWrite()) {
        return fail(ERROR_ACCESS_DENIED);
    }
    // The file is cut, or zero-extended, to the current position.
    const off_t position = ::lseek(object->descriptor(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->descriptor(), position) != 0) {
        SystemError::setFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    const auto object = fileOf(file);
    if (!object) {
        return FALSE;
    }
    // Flushing is allowed only on a handle opened for writing.
    if (!object->canWrite()) {
        return fail(ERROR_ACCESS_DENIED);
    }
    if (::fsync(object->descriptor()) != 0) {
        SystemError::setFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
    const auto path = WindowsPath::resolve(fileName);
    if (!path) {
        return FALSE;
    }
    // A link goes, never what it leads to; a link to a directory is removed as a directory.
    if (const DWORD link = FileInfo::linkAttributes(*path); link != 0) {
        return (link & FILE_ATTRIBUTE_DIRECTORY) ? fail(ERROR_ACCESS_DENIED) : unlinkOrError(*path);
    }
    struct stat st {};
    if (!statOrError(*path, st)) {
        return FALSE;
    }
    // A read-only file cannot be deleted, whoever the caller is.
    if (S_ISDIR(st.st_mode) || FileInfo::isReadOnly(st)) {
        return fail(ERROR_ACCESS_DENIED);
    }
    if (!sharesDeletion(st)) {
        return fail(ERROR_SHARING_VIOLATION);
    }
    return unlinkOrError(*path);
}

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName) {
    return moveFile(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
    return moveFile(existingFileName, newFileName, flags);
}

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    const auto from = WindowsPath::resolve(existingFileName);
    if (!from) {
        return FALSE;
    }
    const auto to = WindowsPath::resolve(newFileName);
    if (!to) {
        return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    const auto source = FileObject::open(
        {*from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0, false}, error);
    if (!source) {
        return fail(error);
    }
    struct stat st {};
    ::fstat(source->descriptor(), &st);
    struct stat existing {};
    // Copying a file onto itself is refused here. Opening the target with CREATE_ALWAYS would
    // otherwise empty the source.
    if (::stat(to->c_str(), &existing) == 0 && existing.st_dev == st.st_dev &&
        existing.st_ino == st.st_ino) {
        return fail(failIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
    }
    // Share mode 0 keeps any other opening out of the target while it is written. CREATE_NEW makes
    // failIfExists fail on an existing name.
    const auto target =
        FileObject::open({*to, GENERIC_WRITE, 0,
                          static_cast<DWORD>(failIfExists ? CREATE_NEW : CREATE_ALWAYS), 0, false},
                         error);
    if (!target) {
        return fail(error);
    }
    // The data is copied in 64 KiB chunks. The inner loop finishes short writes and retries on
    // EINTR.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(source->descriptor(), buffer.data(), buffer.size());
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(SystemError::fromErrno(errno));
        }
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(target->descriptor(), buffer.data() + written,
                                      static_cast<std::size_t>(n - written));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                return fail(w == 0 ? ERROR_DISK_FULL : SystemError::fromErrno(errno));
            }
            written += w;
        }
    }
    // The copy keeps the source's attributes, read-only included.
    ::fchmod(target->descriptor(), st.st_mode & 07777);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security) {
    const auto path = WindowsPath::resolve(pathName);
    if (!path) {
        return FALSE;
    }
    // EEXIST becomes ERROR_ALREADY_EXISTS. ENOENT means the parent folder is missing.
    if (::mkdir(path->c_str(), 0777) != 0) {
        return fail(errno == EEXIST   ? ERROR_ALREADY_EXISTS
                    : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                      : SystemError::fromErrno(errno));
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
    const auto path = WindowsPath::resolve(pathName);
    if (!path) {
        return FALSE;
    }
    // A drive root is never removed.
    if (WindowsPath::isDriveRoot(*path)) {
        return fail(ERROR_ACCESS_DENIED);
    }
    // A link to a directory goes itself; the directory it leads to is left as it is.
    if (const DWORD link = FileInfo::linkAttributes(*path); link != 0) {
        // A link to a folder is unlinked. A link to a file is not a folder, so ERROR_DIRECTORY is
        // returned.
        return (link & FILE_ATTRIBUTE_DIRECTORY) ? unlinkOrError(*path) : fail(ERROR_DIRECTORY);
    }
    struct stat st {};
    if (!statOrError(*path, st)) {
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        return fail(ERROR_DIRECTORY);
    }
    if (::rmdir(path->c_str()) != 0) {
        // POSIX lets rmdir() report a non-empty folder as either ENOTEMPTY or EEXIST, so both map
        // to ERROR_DIR_NOT_EMPTY.
        return fail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                                          : SystemError::fromErrno(errno));
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
    const auto path = WindowsPath::resolve(fileName);
    if (!path) {
        return INVALID_FILE_ATTRIBUTES;
    }
    // A link reports its own attributes without its target being looked at.
    if (const DWORD link = FileInfo::linkAttributes(*path); link != 0) {
        return link;
    }
    struct stat st {};
    if (!statOrError(*path, st)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return FileInfo::attributes(st);
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD fileAttributes) {
    const auto path = WindowsPath::resolve(fileName);
    struct stat st {};
    if (!path || !statOrError(*path, st)) {
        return FALSE;
    }
    // Only the read-only attribute has a counterpart here; the others are accepted and dropped.
    mode_t mode = st.st_mode & 07777;
    if (fileAttributes & FILE_ATTRIBUTE_READONLY) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR;
    }
    // chmod() is skipped when the mode would not change.
    if (mode != (st.st_mode & 07777) && ::chmod(path->c_str(), mode) != 0) {
        SystemError::setFromErrno();
        return FALSE;
    }
    return TRUE;
}
