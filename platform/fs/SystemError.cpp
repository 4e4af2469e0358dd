/*
 * Maps errno values to Windows error codes. setFromErrno stores the mapping of the current errno
 * as the thread's last error and also returns it.
 */
#include "platform/fs/SystemError.h"

#include "platform/kernel/LastError.h"

#include <cerrno>

namespace sarnet {

DWORD SystemError::fromErrno(int error) {
    switch (error) {
    // errno 0 maps to ERROR_SUCCESS, so a call made without a prior failure clears the error.
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EFBIG:
        return ERROR_HANDLE_DISK_FULL;
    // Any errno not listed becomes ERROR_GEN_FAILURE.
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD SystemError::setFromErrno() {
    // errno is read before SetLastError is called.
    const DWORD error = fromErrno(errno);
    SetLastError(error);
    return error;
}

} // namespace sarnet
