#include "PrivateBus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

bool Accepts(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return accepted;
}

// A bus address value: bytes beyond the few that addresses leave as they are become %xx.
std::string Escaped(const std::string& value) {
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    for (unsigned char byte : value) {
        if (std::isalnum(byte) || strchr("-_/.\\*", byte) != nullptr) {
            escaped += char(byte);
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xf];
        }
    }
    return escaped;
}

}  // namespace

PrivateBus::PrivateBus(const std::string& directory) {
    std::filesystem::create_directories(directory);
    std::string socket = directory + "/bus";
    fAddress = "unix:path=" + Escaped(socket);
    std::string config = directory + "/bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>" << fAddress
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                             "</busconfig>\n";
    std::string configArgument = "--config-file=" + config;
    const char* argv[] = {"dbus-daemon", configArgument.c_str(), "--nofork", nullptr};
    if (posix_spawnp(&fPid, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv), environ) !=
        0)
        fPid = -1;
    // The socket exists from the daemon's bind, a moment before it listens.
    while (fPid > 0 && !Accepts(socket)) {
        if (waitpid(fPid, nullptr, WNOHANG) != 0) fPid = -1;
        std::this_thread::yield();
    }
}

PrivateBus::~PrivateBus() {
    if (fPid > 0) {
        kill(fPid, SIGTERM);
        waitpid(fPid, nullptr, 0);
    }
}
