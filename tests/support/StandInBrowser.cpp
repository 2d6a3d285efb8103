/*
 * Makes a named pipe and a shell script that writes its first argument there as a line, which
 * Opened waits for and returns. Bytes past the first line stay in fRead, so a second address read
 * along with the first goes to the next call.
 */
#include "StandInBrowser.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace {

std::string TakeLine(std::string* read) {
    const size_t end = read->find('\n');
    const std::string line = read->substr(0, end);
    read->erase(0, end == std::string::npos ? read->size() : end + 1);
    return line;
}

}  // namespace

StandInBrowser::StandInBrowser(const std::string& directory) {
    fPipe = directory + "/opened";
    mkfifo(fPipe.c_str(), 0600);
    fScript = directory + "/browser";
    std::ofstream(fScript) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << fPipe << "'\n";
    chmod(fScript.c_str(), 0700);
    // Without O_NONBLOCK this open would wait for a writer. Holding the read end from here on lets
    // the script open the pipe without waiting.
    fReader = open(fPipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

StandInBrowser::~StandInBrowser() {
    if (fReader >= 0) close(fReader);
}

std::string StandInBrowser::Opened() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fRead.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd readable = {fReader, POLLIN, 0};
        if (poll(&readable, 1, 1000) <= 0) continue;
        char buffer[256];
        const ssize_t count = read(fReader, buffer, sizeof(buffer));
        if (count > 0) fRead.append(buffer, size_t(count));
    }
    return TakeLine(&fRead);
}
