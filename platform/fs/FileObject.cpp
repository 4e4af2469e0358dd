/*
 * Opens files for the handle layer by turning a Windows-style open request into POSIX calls.
 * FileObject::open runs in a fixed order: it checks the disposition and access, uses stat() to
 * catch folders, existing files under CREATE_NEW and read-only files, then opens or creates the
 * file. It then uses fstat() to get the device and inode, takes a ShareTable ticket for that
 * identity, and only then truncates. Each FileObject owns its descriptor and its ticket. The
 * destructor closes the descriptor, releases the ticket and, if delete-on-close was asked for,
 * unlinks the saved path.
 */
#include "platform/fs/FileObject.h"

#include "platform/fs/FileInfo.h"
#include "platform/fs/Files.h"
#include "platform/fs/SystemError.h"
#include "platform/fs/WindowsPath.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sarnet {
namespace {

// OPEN_EXISTING and TRUNCATE_EXISTING are left out, so for them a missing file is reported as an
// error instead of being created.
bool createsWhenMissing(DWORD disposition) {
    return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
}

// These two dispositions empty an existing file, so open() asks for read-write access for them
// even when the request holds no write bit.
bool truncates(DWORD disposition) {
    return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
}

// Opens the file there is, or creates it; `created` tells which. Creation is exclusive so that
// a file made by someone else in between is opened, not taken for new.
int openOrCreate(const FileObject::Request& request, int flags, bool& created, DWORD& error) {
    // The mode only takes effect when O_CREAT really creates the file, so a new file made with the
    // read-only attribute starts out as 0444.
    const mode_t mode = (request.flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    // Each round covers one race: the plain open finds nothing (ENOENT), then the exclusive create
    // finds the file already there (EEXIST). After 8 such rounds it gives up with
    // ERROR_SHARING_VIOLATION.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (request.disposition != CREATE_NEW) {
            const int fd = ::open(request.path.c_str(), flags);
            // The result is final on success, on any error other than ENOENT, or when this
            // disposition does not create a missing file.
            if (fd >= 0 || errno != ENOENT || !createsWhenMissing(request.disposition)) {
                created = false;
                if (fd < 0) {
                    error = errno == ENOENT ? WindowsPath::missingError(request.path)
                                            : SystemError::fromErrno(errno);
                }
                return fd;
            }
        }
        // CREATE_NEW skips the plain open and comes straight here. O_EXCL makes the create fail if
        // the file exists, so a file made by someone else is never taken for new.
        const int fd = ::open(request.path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        // EEXIST is final under CREATE_NEW. ENOENT at this point means a folder on the path is
        // missing, not the file.
        if (errno != EEXIST || request.disposition == CREATE_NEW) {
            error = errno == EEXIST   ? ERROR_FILE_EXISTS
                    : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                      : SystemError::fromErrno(errno);
            return -1;
        }
    }
    error = ERROR_SHARING_VIOLATION;
    return -1;
}

} // namespace

std::shared_ptr<FileObject> FileObject::open(const Request& request, DWORD& error) {
    // The range test relies on the five dispositions being the consecutive values 1 to 5.
    // TRUNCATE_EXISTING without write access is refused before anything touches the disk.
    if (request.disposition < CREATE_NEW || request.disposition > TRUNCATE_EXISTING ||
        (request.disposition == TRUNCATE_EXISTING && !ShareTable::writesData(request.access))) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    // If this stat() fails, that is not an error here; openOrCreate then creates the file or
    // reports the failure.
    struct stat before {};
    if (::stat(request.path.c_str(), &before) == 0) {
        if (S_ISDIR(before.st_mode)) {
            error = ERROR_ACCESS_DENIED;
            return nullptr;
        }
        if (request.disposition == CREATE_NEW) {
            error = ERROR_FILE_EXISTS;
            return nullptr;
        }
        // The read-only attribute holds even for a process that may write anything.
        if (FileInfo::isReadOnly(before) &&
            (ShareTable::writesData(request.access) || truncates(request.disposition))) {
            error = ERROR_ACCESS_DENIED;
            return nullptr;
        }
    }

    // For example, CREATE_ALWAYS with only GENERIC_READ still opens O_RDWR, because ftruncate
    // below needs a writable descriptor.
    const bool write = ShareTable::writesData(request.access) || truncates(request.disposition);
    int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (request.append) {
        flags |= O_APPEND;
    }
    bool created = false;
    const int fd = openOrCreate(request, flags, created, error);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = SystemError::fromErrno(errno);
        ::close(fd);
        return nullptr;
    }
    // The ticket is keyed on device and inode, so two paths to the same file conflict with each
    // other. A ticket of 0 means the access or share mode clashes with an opening that is already
    // held.
    const std::uint64_t ticket =
        ShareTable::acquire({st.st_dev, st.st_ino}, request.access, request.share);
    if (ticket == 0) {
        ::close(fd);
        error = ERROR_SHARING_VIOLATION;
        return nullptr;
    }
    // Truncation waits until the share check has passed, so a refused open never empties a file
    // someone else holds. A freshly created file is already empty and is skipped.
    if (!created && truncates(request.disposition) && ::ftruncate(fd, 0) != 0) {
        error = SystemError::fromErrno(errno);
        ShareTable::release(ticket);
        ::close(fd);
        return nullptr;
    }
    // For example, OPEN_ALWAYS on an existing file returns a valid object with
    // ERROR_ALREADY_EXISTS, and CreateFileA passes that on as the last error.
    error =
        (!created && (request.disposition == CREATE_ALWAYS || request.disposition == OPEN_ALWAYS))
            ? ERROR_ALREADY_EXISTS
            : ERROR_SUCCESS;
    // An empty path means nothing is deleted when the object is destroyed.
    const bool deleteOnClose = (request.flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    return std::shared_ptr<FileObject>(new FileObject(
        fd, request.access, ticket, deleteOnClose ? request.path : std::filesystem::path()));
}

FileObject::FileObject(int fd, DWORD access, std::uint64_t ticket,
                       std::filesystem::path deleteOnClose)
    : m_fd(fd), m_access(access), m_ticket(ticket), m_deleteOnClose(std::move(deleteOnClose)) {}

FileObject::~FileObject() {
    ::close(m_fd);
    // The ticket is released after the close, so other openings are allowed again before the
    // unlink runs.
    ShareTable::release(m_ticket);
    if (!m_deleteOnClose.empty()) {
        ::unlink(m_deleteOnClose.c_str());
    }
}

} // namespace sarnet
