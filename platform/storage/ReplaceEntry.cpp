/*
 * Changes directory entries by rename or unlink and then syncs the directory that holds them,
 * since syncing a file does not by itself make its name durable. replace_file writes a temporary
 * sibling, flushes it and hands it to replace_entry for the swap. set_entry_aside goes through
 * numbered names until a rename that refuses to overwrite succeeds. The helpers report failure
 * through errno or a status, and the public functions return a status.
 */
#include "ReplaceEntry.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The most names set_entry_aside tries before it gives up.
constexpr int kMaxAsideNames = 1000;

bool is_valid_path(const char* path) { return path != nullptr && path[0] != '\0'; }

// Makes the entries of path's directory durable.
status_t sync_directory_of(const char* path) {
    // The part before the last slash is the directory: "notes/a" gives "notes", "a" gives "." and
    // "/a" gives "/".
    std::string entry(path);
    size_t slash = entry.rfind('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : entry.substr(0, slash);
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return status_from_errno(errno);
    status_t status = fsync(fd) < 0 ? status_from_errno(errno) : B_OK;
    close(fd);
    return status;
}

// One write may take fewer bytes than asked, so the loop moves on by what was taken, and it
// retries after a signal. With size 0 nothing is read, so data may then be null.
status_t write_all(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return status_from_errno(errno);
        }
        bytes += written;
        size -= size_t(written);
    }
    return B_OK;
}

// Renames from to to unless to exists. File systems without an atomic form get a check first.
int rename_without_replacing(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // EINVAL is how renameat2 reports a file system without RENAME_NOREPLACE; other errors are
    // final. The caller reads errno, so the fallback sets EEXIST itself. It uses lstat so that a
    // dangling link also counts as a taken name.
    if (errno != EINVAL) return -1;
    struct stat st;
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT) return -1;
    return rename(from, to);
}

}  // namespace

status_t replace_entry(const char* from, const char* to) {
    if (!is_valid_path(from) || !is_valid_path(to)) return B_BAD_VALUE;
    if (rename(from, to) < 0) return status_from_errno(errno);
    return sync_directory_of(to);
}

status_t replace_file(const char* path, const void* data, size_t size, mode_t mode) {
    if (!is_valid_path(path) || (data == nullptr && size > 0)) return B_BAD_VALUE;
    const std::string temporary = std::string(path) + ".tmp";
    // No link may redirect the write, and a file left by an earlier run keeps no other mode.
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return status_from_errno(errno);
    // The mode given to open is cut by the umask and ignored for a file that already exists, so it
    // is set again here.
    status_t status = fchmod(fd, mode) < 0 ? status_from_errno(errno) : B_OK;
    if (status == B_OK) status = write_all(fd, data, size);
    // The content must be on disk before the rename; otherwise a crash could leave the final name
    // on incomplete data.
    if (status == B_OK && fsync(fd) < 0) status = status_from_errno(errno);
    // The descriptor is closed on failure too, and the first error is the one kept.
    if (close(fd) < 0 && status == B_OK) status = status_from_errno(errno);
    if (status == B_OK) status = replace_entry(temporary.c_str(), path);
    // If only the directory sync failed, the rename has already happened: path holds the new
    // content and this unlink finds nothing.
    if (status != B_OK) unlink(temporary.c_str());
    return status;
}

status_t remove_entry(const char* path) {
    if (!is_valid_path(path)) return B_BAD_VALUE;
    if (unlink(path) < 0) return status_from_errno(errno);
    return sync_directory_of(path);
}

status_t set_entry_aside(const char* path, const char* tag, std::string* asidePath) {
    if (!is_valid_path(path) || !is_valid_path(tag) || asidePath == nullptr) return B_BAD_VALUE;
    const std::string base = std::string(path) + "." + tag;
    for (int number = 1; number <= kMaxAsideNames; number++) {
        // With path "a" and tag "bad" the names are "a.bad", "a.bad-2" and so on up to
        // "a.bad-1000"; if all are taken the result is B_FILE_EXISTS.
        std::string candidate = number == 1 ? base : base + "-" + std::to_string(number);
        if (rename_without_replacing(path, candidate.c_str()) < 0) {
            if (errno == EEXIST) continue;
            return status_from_errno(errno);
        }
        *asidePath = std::move(candidate);
        // The new name is stored before the sync, so the caller knows where the entry went even if
        // the sync fails. Syncing the directory of path covers both names as long as tag has no
        // slash.
        return sync_directory_of(path);
    }
    return B_FILE_EXISTS;
}
