/*
 * Tries to create a file in a folder made without write permission: a refusal means permissions
 * bind this process, and the probe is removed either way.
 */
#include "PermissionsBind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PermissionsBind(const std::string& directory) {
    const std::string probe = directory + "/permissions-probe";
    if (mkdir(probe.c_str(), 0500) != 0) return false;
    const std::string file = probe + "/file";
    int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    const bool bind = fd < 0;
    if (fd >= 0) {
        close(fd);
        unlink(file.c_str());
    }
    rmdir(probe.c_str());
    return bind;
}
