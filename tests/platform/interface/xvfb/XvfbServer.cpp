/*
 * Spawns an Xvfb process, learns its display number through a pipe and ends the process with the
 * object. The constructor does all the starting and keeps the outcome in fStatus, while fDisplay
 * is filled only on success. fPid links start and end: a positive value means there is a child for
 * the destructor to stop and reap.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <vector>

extern char** environ;

XvfbServer::XvfbServer(const std::string& logPath) { fStatus = _Start(logPath); }

XvfbServer::~XvfbServer() {
    // Without a child fPid is -1, which kill would take as every process it may signal. A server
    // that missed the deadline still has its pid here and is ended too.
    if (fPid <= 0) return;
    kill(fPid, SIGTERM);
    int status = 0;
    waitpid(fPid, &status, 0);
}

bool XvfbServer::IsInstalled(const char* program) {
    const char* path = getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // An empty entry in PATH stands for the current directory.
        std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

status_t XvfbServer::_Start(const std::string& logPath) {
    if (!IsInstalled("Xvfb")) return B_ENTRY_NOT_FOUND;
    // Xvfb writes the display it took to this pipe once it accepts connections.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return B_ERROR;
    // The child inherits the write end under the same number, so the number can be passed as an
    // argument.
    std::string displayFd = std::to_string(pipeEnds[1]);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", displayFd, "-nolisten",
                                          "tcp",  "-screen",    "0",       "1024x768x24"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int spawned = posix_spawnp(&fPid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, read returns 0 if the server exits early, instead of leaving
    // the loop to run out its 20 seconds.
    close(pipeEnds[1]);
    if (spawned != 0) {
        fPid = -1;
        close(pipeEnds[0]);
        return B_ERROR;
    }

    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    status_t status = B_TIMED_OUT;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {pipeEnds[0], POLLIN, 0};
        // Waiting at most 100 ms at a time lets the loop check the deadline again while the server
        // is silent.
        if (poll(&ready, 1, 100) <= 0) continue;
        char c;
        ssize_t got = read(pipeEnds[0], &c, 1);
        if (got <= 0) {
            status = B_ERROR;  // the server ended before naming a display
            break;
        }
        // The newline marks the number as complete: "12" and a newline give ":12", a newline alone
        // is an error.
        if (c == '\n') {
            status = number.empty() ? B_ERROR : B_OK;
            break;
        }
        if (c < '0' || c > '9') {
            status = B_ERROR;
            break;
        }
        number += c;
    }
    close(pipeEnds[0]);
    if (status == B_OK) fDisplay = ":" + number;
    return status;
}
