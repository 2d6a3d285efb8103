/*
 * Translates in two separate steps: an errno value into a status, and a status into English text.
 * Storage functions use the first right after a failed system call, and the second is for showing
 * the result to people. Both are plain switches without state, and both have a default, so an
 * unlisted value still gives an answer.
 */
#include "SupportDefs.h"

#include <cerrno>

status_t status_from_errno(int error) {
    switch (error) {
        // Zero counts as success, so errno must be passed only after a call has failed, before
        // another call can change it.
        case 0:
            return B_OK;
        case ENOMEM:
            return B_NO_MEMORY;
        case EIO:
            return B_IO_ERROR;
        // Both values give one status, so the errno cannot be recovered from the result.
        case EACCES:
        case EPERM:
            return B_PERMISSION_DENIED;
        case EINVAL:
            return B_BAD_VALUE;
        case ETIMEDOUT:
            return B_TIMED_OUT;
        case ECANCELED:
            return B_CANCELED;
        case EINTR:
            return B_INTERRUPTED;
        // On Linux EWOULDBLOCK has the same value, so a case of its own would not compile.
        case EAGAIN:
            return B_WOULD_BLOCK;
        case EBUSY:
            return B_BUSY;
        case EEXIST:
            return B_FILE_EXISTS;
        case ENOENT:
            return B_ENTRY_NOT_FOUND;
        case ENAMETOOLONG:
            return B_NAME_TOO_LONG;
        case ENOTDIR:
            return B_NOT_A_DIRECTORY;
        case ENOTEMPTY:
            return B_DIRECTORY_NOT_EMPTY;
        case ENOSPC:
            return B_DEVICE_FULL;
        case EROFS:
            return B_READ_ONLY_DEVICE;
        case EISDIR:
            return B_IS_A_DIRECTORY;
        case EMFILE:
            return B_NO_MORE_FDS;
        case ELOOP:
            return B_LINK_LIMIT;
        case EPIPE:
            return B_BUSTED_PIPE;
        // On Linux EOPNOTSUPP is the same number and ends up here as well.
        case ENOTSUP:
            return B_UNSUPPORTED;
        // The exact cause is lost here; a caller that needs to tell such an errno apart must test
        // it before translating.
        default:
            return B_ERROR;
    }
}

// The results are string literals: they last as long as the program and must not be freed or
// changed.
const char* status_description(status_t status) {
    switch (status) {
        case B_OK:
            return "No error";
        case B_NO_MEMORY:
            return "Out of memory";
        case B_IO_ERROR:
            return "Input/output error";
        case B_PERMISSION_DENIED:
            return "Permission denied";
        case B_BAD_VALUE:
            return "Invalid argument";
        case B_TIMED_OUT:
            return "Timed out";
        case B_INTERRUPTED:
            return "Interrupted";
        case B_WOULD_BLOCK:
            return "Operation would block";
        case B_CANCELED:
            return "Canceled";
        // status_from_errno does not produce this status, nor B_NOT_ALLOWED or B_BAD_DATA; they
        // have no errno counterpart there.
        case B_NO_INIT:
            return "Not initialized";
        case B_BUSY:
            return "Busy";
        case B_NOT_ALLOWED:
            return "Not allowed";
        case B_BAD_DATA:
            return "Damaged data";
        case B_UNSUPPORTED:
            return "Not supported";
        case B_FILE_EXISTS:
            return "File exists";
        case B_ENTRY_NOT_FOUND:
            return "No such file or directory";
        case B_NAME_TOO_LONG:
            return "File name too long";
        case B_NOT_A_DIRECTORY:
            return "Not a directory";
        case B_DIRECTORY_NOT_EMPTY:
            return "Directory not empty";
        case B_DEVICE_FULL:
            return "No space left on device";
        case B_READ_ONLY_DEVICE:
            return "Read-only file system";
        case B_IS_A_DIRECTORY:
            return "Is a directory";
        case B_NO_MORE_FDS:
            return "Too many open files";
        case B_LINK_LIMIT:
            return "Too many levels of symbolic links";
        case B_BUSTED_PIPE:
            return "Broken pipe";
        // Besides B_ERROR this takes the codes without a case above, such as B_BAD_INDEX or
        // B_NAME_IN_USE, so a new status needs its own case to be told apart.
        default:
            return "General error";
    }
}
