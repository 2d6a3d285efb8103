/*
 * Walks a path from its first component down, making each missing directory, and stops at the
 * first failure; directories made before it stay.
 */
#include "CreateDirectory.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

status_t create_directory(const char* path, mode_t mode) {
    if (path == nullptr || path[0] == '\0') return B_BAD_VALUE;
    std::string walk(path);
    // Each prefix ending before a "/", then the whole path.
    for (size_t end = walk.find('/', 1);; end = walk.find('/', end + 1)) {
        std::string prefix = walk.substr(0, end);
        bool last = end == std::string::npos;
        // For "/a//b" the prefixes are "/a", "/a/" and "/a//b"; the middle one is skipped because
        // it names nothing new.
        if (!prefix.empty() && prefix.back() != '/') {
            // EEXIST does not settle the matter: the stat below follows links, so a link to a
            // directory passes and a plain file does not.
            if (mkdir(prefix.c_str(), mode) < 0 && errno != EEXIST) return status_from_errno(errno);
            struct stat st;
            if (stat(prefix.c_str(), &st) < 0) return status_from_errno(errno);
            if (!S_ISDIR(st.st_mode)) return B_NOT_A_DIRECTORY;
        }
        if (last) return B_OK;
    }
}
