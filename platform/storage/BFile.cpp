/*
 * Translates an open mode into open(2) flags and then does byte I/O on the descriptor that BNode
 * holds. SetTo goes through BNode's _Open, which closes whatever was open before, and the outcome
 * stays in fCStatus for InitCheck. The I/O calls return B_NO_INIT while no descriptor is open and
 * turn errno into a status. Read, Write and Seek share the kernel's file position, while ReadAt
 * and WriteAt take their own offset and leave it alone.
 */
#include "BFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

BFile::BFile() = default;

BFile::BFile(const char* path, uint32 openMode) { SetTo(path, openMode); }

BFile::~BFile() = default;

status_t BFile::SetTo(const char* path, uint32 openMode) {
    int flags;
    switch (openMode & B_ACCESS_MODE_MASK) {
        case B_READ_ONLY:
            flags = O_RDONLY;
            break;
        case B_WRITE_ONLY:
            flags = O_WRONLY;
            break;
        case B_READ_WRITE:
            flags = O_RDWR;
            break;
        default:
            // Unset sets fCStatus to B_NO_INIT, so the real reason must be stored after it. A file
            // that was open before is closed even when the new mode is bad.
            Unset();
            return fCStatus = B_BAD_VALUE;
    }
    if (openMode & B_CREATE_FILE) flags |= O_CREAT;
    // O_EXCL has a defined meaning only together with O_CREAT, so this mode creates the file even
    // without B_CREATE_FILE.
    if (openMode & B_FAIL_IF_EXISTS) flags |= O_CREAT | O_EXCL;
    if (openMode & B_ERASE_FILE) flags |= O_TRUNC;
    if (openMode & B_OPEN_AT_END) flags |= O_APPEND;
    status_t status = _Open(path, flags);
    if (status != B_OK) return status;
    struct stat st;
    // open(2) lets a directory be opened for reading, so directories are turned away here by their
    // stat.
    if ((status = GetStat(&st)) == B_OK && S_ISDIR(st.st_mode)) status = B_IS_A_DIRECTORY;
    if (status != B_OK) {
        Unset();
        fCStatus = status;
    }
    return status;
}

ssize_t BFile::Read(void* buffer, size_t size) {
    if (fFd < 0) return B_NO_INIT;
    ssize_t got;
    do {
        got = read(fFd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? status_from_errno(errno) : got;
}

ssize_t BFile::ReadAt(off_t location, void* buffer, size_t size) {
    if (fFd < 0) return B_NO_INIT;
    if (location < 0) return B_BAD_VALUE;
    ssize_t got;
    do {
        got = pread(fFd, buffer, size, location);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? status_from_errno(errno) : got;
}

ssize_t BFile::Write(const void* buffer, size_t size) {
    if (fFd < 0) return B_NO_INIT;
    const char* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    // write(2) may take only part of the data: of 10 bytes with 6 taken, the next turn sends the
    // last 4. After an error the bytes already written stay in the file, although only the error
    // is returned.
    while (done < size) {
        ssize_t put = write(fFd, bytes + done, size - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return status_from_errno(errno);
        }
        done += size_t(put);
    }
    return ssize_t(done);
}

ssize_t BFile::WriteAt(off_t location, const void* buffer, size_t size) {
    if (fFd < 0) return B_NO_INIT;
    if (location < 0) return B_BAD_VALUE;
    const char* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // pwrite does not move the file position, so the offset advances with done: from location
        // 100, after 6 bytes, the rest goes to 106.
        ssize_t put = pwrite(fFd, bytes + done, size - done, location + off_t(done));
        if (put < 0) {
            if (errno == EINTR) continue;
            return status_from_errno(errno);
        }
        done += size_t(put);
    }
    return ssize_t(done);
}

off_t BFile::Seek(off_t position, uint32 seekMode) {
    if (fFd < 0) return B_NO_INIT;
    int whence;
    switch (seekMode) {
        case SEEK_FROM_START:
            whence = SEEK_SET;
            break;
        case SEEK_FROM_CURRENT:
            whence = SEEK_CUR;
            break;
        case SEEK_FROM_END:
            whence = SEEK_END;
            break;
        default:
            return B_BAD_VALUE;
    }
    off_t result = lseek(fFd, position, whence);
    return result < 0 ? status_from_errno(errno) : result;
}

off_t BFile::Position() const {
    if (fFd < 0) return B_NO_INIT;
    off_t result = lseek(fFd, 0, SEEK_CUR);
    return result < 0 ? status_from_errno(errno) : result;
}

// Growing fills the new part with zero bytes and shrinking drops the tail. The file position does
// not move, so it can end up past the new end.
status_t BFile::SetSize(off_t size) {
    if (fFd < 0) return B_NO_INIT;
    if (size < 0) return B_BAD_VALUE;
    int result;
    do {
        result = ftruncate(fFd, size);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? status_from_errno(errno) : B_OK;
}

status_t BFile::GetSize(off_t* size) const {
    if (size == nullptr) return B_BAD_VALUE;
    struct stat st;
    status_t status = GetStat(&st);
    if (status == B_OK) *size = st.st_size;
    return status;
}

status_t BFile::Sync() {
    if (fFd < 0) return B_NO_INIT;
    return fsync(fFd) < 0 ? status_from_errno(errno) : B_OK;
}
