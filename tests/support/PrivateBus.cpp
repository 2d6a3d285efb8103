#include "PrivateBus.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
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

// The program's path along PATH, found before a fork, after which the child may only make system
// calls; empty when there is none.
std::string FindProgram(const char* name) {
    const char* path = getenv("PATH");
    const std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= directories.size();) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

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
    const std::string program = FindProgram("dbus-daemon");
    const char* argv[] = {"dbus-daemon", configArgument.c_str(), "--nofork", nullptr};
    // The daemon ends with the thread that made it, also when a test crashes, and does not hold
    // the test's output open, which a test runner waits to see closed.
    fPid = program.empty() ? -1 : fork();
    if (fPid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execve(program.c_str(), const_cast<char**>(argv), environ);
        _exit(127);
    }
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
