#include "WebBrowser.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

std::string BrowserProgram() {
    const char* browser = getenv("BROWSER");
    std::string program = browser != nullptr ? browser : "";
    program = program.substr(0, program.find(':'));
    return program.empty() ? "xdg-open" : program;
}

}  // namespace

bool WebBrowser::IsWebAddress(const std::string& address) {
    size_t rest;
    if (strncasecmp(address.c_str(), "https://", 8) == 0)
        rest = 8;
    else if (strncasecmp(address.c_str(), "http://", 7) == 0)
        rest = 7;
    else
        return false;
    if (address.size() == rest || address[rest] == '/') return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

// A shell starts the browser in the background and ends at once, so the only child to collect
// is the shell, and the browser is nobody's child to wait for.
status_t WebBrowser::Open(const std::string& address) {
    if (!IsWebAddress(address)) return B_BAD_VALUE;
    const std::string program = BrowserProgram();
    const char* arguments[] = {"sh",
                               "-c",
                               "\"$0\" \"$1\" </dev/null >/dev/null 2>&1 &",
                               program.c_str(),
                               address.c_str(),
                               nullptr};
    pid_t shell = -1;
    if (posix_spawnp(&shell, "sh", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
        return B_ERROR;
    int status = 0;
    while (waitpid(shell, &status, 0) < 0 && errno == EINTR) {
    }
    return B_OK;
}
