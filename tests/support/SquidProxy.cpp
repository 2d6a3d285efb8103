/*
 * Runs squid as a child process on a free loopback port, with its configuration, logs and
 * passwords in a fresh temporary folder. Start writes those files, forks and polls the port until
 * squid accepts or has ended. When Start fails after making the folder, the folder stays, so
 * CacheLog can still be read. Stop, which the destructor also calls, ends the child first and then
 * removes the folder.
 */
#include "SquidProxy.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "FreePort.h"

namespace {

using namespace std::chrono_literals;

// The password in the form basic_ncsa_auth reads, from the openssl program.
bool HashedPassword(const std::string& password, std::string* hashed) {
    // The child's standard output becomes the pipe's write end, and the parent reads the hash from
    // the other end until it closes.
    int output[2];
    if (pipe(output) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execlp("openssl", "openssl", "passwd", "-apr1", password.c_str(), nullptr);
        // Reached only when openssl could not be started; the status 127 then makes the parent
        // return false. _exit skips the exit handlers and stdio buffers copied from the test
        // process.
        _exit(127);
    }
    // The parent's copy of the write end has to go before the loop, or read would wait forever for
    // the end of the output.
    close(output[1]);
    hashed->clear();
    char buffer[256];
    ssize_t count;
    while ((count = read(output[0], buffer, sizeof(buffer))) > 0) hashed->append(buffer, count);
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    while (!hashed->empty() && hashed->back() == '\n') hashed->pop_back();
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !hashed->empty();
}

}  // namespace

SquidProxy::~SquidProxy() { Stop(); }

bool SquidProxy::Available() {
    return access(kProgram, X_OK) == 0 && access(kBasicAuthHelper, X_OK) == 0;
}

// Call Stop before a second Start: this overwrites fDirectory and fProcess without cleaning up
// what they named.
bool SquidProxy::Start(const std::vector<User>& users, std::string* error) {
    // Run as root, squid gives up its rights for its own user's, which must reach the folder:
    // it is open to all, and goes at Stop.
    std::string pattern = "/tmp/qb-squid-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        *error = "no folder for squid";
        return false;
    }
    fDirectory = pattern;
    chmod(fDirectory.c_str(), 0777);
    fPort = FreePort();

    std::ostringstream config;
    config << "http_port 127.0.0.1:" << fPort << "\n"
           << "pid_filename " << fDirectory << "/squid.pid\n"
           << "cache_log " << fDirectory << "/cache.log\n"
           << "access_log stdio:" << fDirectory << "/access.log\n"
           << "coredump_dir " << fDirectory << "\n"
           << "cache deny all\nshutdown_lifetime 0 seconds\npinger_enable off\n"
           << "visible_hostname localhost\nvia off\nforwarded_for delete\n"
           << "acl local src 127.0.0.1\n";
    if (!users.empty()) {
        // The stream closes at the end of this block, so the whole password file is written before
        // squid is forked.
        std::ofstream passwords(fDirectory + "/passwords");
        for (const User& user : users) {
            std::string hashed;
            if (!HashedPassword(user.password, &hashed)) {
                *error = "openssl passwd failed";
                return false;
            }
            passwords << user.name << ":" << hashed << "\n";
        }
        config << "auth_param basic program " << kBasicAuthHelper << " " << fDirectory
               << "/passwords\nauth_param basic realm Quillbeam tests\n"
               << "acl users proxy_auth REQUIRED\nhttp_access allow local users\n";
    } else {
        config << "http_access allow local\n";
    }
    // Squid obeys the first http_access line that matches, so this must stay last. With users, the
    // line above needs both the local address and a valid login, and a request failing either ends
    // here.
    config << "http_access deny all\n";
    const std::string configFile = fDirectory + "/squid.conf";
    std::ofstream(configFile) << config.str();

    fProcess = fork();
    if (fProcess < 0) {
        *error = "fork failed";
        return false;
    }
    if (fProcess == 0) {
        // Squid ends with the test process, and keeps none of its pipes open: a test runner
        // waits for those to close.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int output = open((fDirectory + "/output.log").c_str(), O_WRONLY | O_CREAT, 0644);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        // With -N squid does not detach, so fProcess is squid itself and the signals and waits in
        // Stop reach it.
        execl(kProgram, kProgram, "-N", "-f", configFile.c_str(), nullptr);
        _exit(127);
    }
    // Wait until it accepts, or until it ended, checking every 20 ms for up to a minute.
    for (int i = 0; i < 3000 && !AcceptsOnLoopback(fPort); i++) {
        int status;
        // waitpid gives 0 while squid runs and its pid once it has ended. The child is then
        // reaped, so fProcess is reset to keep Stop from signalling a number the system may have
        // given to another process.
        if (waitpid(fProcess, &status, WNOHANG) == fProcess) {
            fProcess = -1;
            *error = "squid ended at start: " + CacheLog();
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    // The loop also ends when its 3000 rounds of 20 ms run out, so one more probe tells the two
    // cases apart.
    if (!AcceptsOnLoopback(fPort)) {
        *error = "squid does not accept connections: " + CacheLog();
        return false;
    }
    return true;
}

std::string SquidProxy::CacheLog() const {
    std::ifstream log(fDirectory + "/cache.log");
    return std::string(std::istreambuf_iterator<char>(log), {});
}

// With no shutdown lifetime squid ends at once on SIGTERM; SIGKILL after five seconds.
void SquidProxy::Stop() {
    if (fProcess > 0) {
        kill(fProcess, SIGTERM);
        bool ended = false;
        for (int i = 0; i < 250 && !ended; i++) {
            ended = waitpid(fProcess, nullptr, WNOHANG) == fProcess;
            if (!ended) std::this_thread::sleep_for(20ms);
        }
        if (!ended) {
            kill(fProcess, SIGKILL);
            waitpid(fProcess, nullptr, 0);
        }
        fProcess = -1;
    }
    // Outside the block above because a Start that failed before its fork leaves a folder but no
    // process. Clearing the name makes a second Stop do nothing.
    if (!fDirectory.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(fDirectory, ignored);
        fDirectory.clear();
    }
}
