#include "ReplaceEntry.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

status_t replace_entry(const char* from, const char* to) {
    if (from == nullptr || to == nullptr || from[0] == '\0' || to[0] == '\0') return B_BAD_VALUE;
    if (rename(from, to) < 0) return status_from_errno(errno);
    std::string target(to);
    size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : target.substr(0, slash);
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return status_from_errno(errno);
    status_t status = fsync(fd) < 0 ? status_from_errno(errno) : B_OK;
    close(fd);
    return status;
}
