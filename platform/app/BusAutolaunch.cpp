/*
 * Looks for a session bus, first by address and then by socket, and changes the environment only
 * when both are missing.
 */
#include "BusAutolaunch.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace {

// The libraries look there when the variable is not set.
bool RuntimeDirectoryHasBus() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return false;
    struct stat info;
    return stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

void PreventBusAutolaunch() {
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0') return;
    if (RuntimeDirectoryHasBus()) return;
    // An empty variable counts as unset, so overwriting must be on.
    setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress, 1);
}
