/*
 * Makes a locked temporary folder beside the target and later renames it to the target or a
 * numbered name. Make sets fPath and fLock together, and PutInPlace or _Discard clears both, so a
 * non-empty path means this object still has a folder to remove. Make must succeed before
 * PutInPlace can.
 */
#include "ExportFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

namespace {

// The folder of a path without a trailing "/".
std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Without this, "out/" would give "out" itself as the parent instead of ".".
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Locks the folder for as long as the returned descriptor stays open; -1 when another holds it
// or it cannot be opened.
int LockFolder(const std::string& path) {
    // O_DIRECTORY turns away a plain file of that name, and O_CLOEXEC keeps a program started
    // meanwhile from inheriting the descriptor and with it the lock.
    const int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return -1;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

ExportFolder::~ExportFolder() { _Discard(); }

void ExportFolder::RemoveLeftovers(const std::string& folder) {
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) return;
    while (const dirent* entry = readdir(directory)) {
        if (!std::string_view(entry->d_name).starts_with(kTemporaryPrefix)) continue;
        const std::string path = folder + "/" + entry->d_name;
        const int lock = LockFolder(path);
        if (lock < 0) continue;
        std::error_code error;
        std::filesystem::remove_all(path, error);
        close(lock);
    }
    closedir(directory);
}

status_t ExportFolder::Make(const std::string& target) {
    _Discard();
    fTarget = WithoutTrailingSlashes(target);
    const std::string parent = ParentOf(fTarget);
    RemoveLeftovers(parent);
    // Each turn makes a folder with a fresh random ending; after ten that could not be locked or
    // had vanished, Make gives up with B_BUSY.
    for (int attempt = 0; attempt < 10; attempt++) {
        std::string pattern = parent + "/" + kTemporaryPrefix + "XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return status_from_errno(errno);
        const int lock = LockFolder(pattern);
        struct stat state;
        // Another export's clean-up may have taken the folder between its making and its lock.
        if (lock >= 0 && fstat(lock, &state) == 0 && state.st_nlink > 0) {
            fPath = pattern;
            fLock = lock;
            return B_OK;
        }
        if (lock >= 0) close(lock);
    }
    return B_BUSY;
}

status_t ExportFolder::PutInPlace(std::string* placed) {
    if (fPath.empty()) return B_NO_INIT;
    for (int suffix = 1;; suffix++) {
        const std::string name = suffix == 1 ? fTarget : fTarget + "-" + std::to_string(suffix);
        // RENAME_NOREPLACE checks and renames in one step, so a name taken in the meantime fails
        // with EEXIST and the next is tried: out, out-2, out-3, up to out-1000.
        if (renameat2(AT_FDCWD, fPath.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            *placed = name;
            fPath.clear();
            close(fLock);
            fLock = -1;
            return B_OK;
        }
        if (errno != EEXIST || suffix >= 1000) return status_from_errno(errno);
    }
}

void ExportFolder::_Discard() {
    if (!fPath.empty()) {
        std::error_code error;
        // Removed while still locked, so that another export's RemoveLeftovers skips the folder
        // meanwhile; errors in removing are ignored.
        std::filesystem::remove_all(fPath, error);
        fPath.clear();
    }
    if (fLock >= 0) close(fLock);
    fLock = -1;
}
