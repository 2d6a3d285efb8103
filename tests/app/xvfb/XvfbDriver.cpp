/*
 * Drives a program through the X server with shell commands, xdotool for input and import for
 * pictures, and counts the checks that fail. The window id found by WaitForWindow is what the
 * click, picture and quit functions take. The server address has to be saved before StartProgram
 * if the program is to read it at start-up, and the process id returned goes to QuitWithCtrlQ,
 * which reaps it. The failure count, picture folder and name prefix are shared by the whole
 * process without locking.
 */
#include "XvfbDriver.h"

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "SettingsFile.h"

extern char** environ;

namespace {

int gFailures = 0;
std::string gShots;
std::string gPrefix;

}  // namespace

void Check(bool condition, const std::string& what) {
    if (condition) return;
    fprintf(stderr, "FAIL: %s\n", what.c_str());
    gFailures++;
}

int FailedChecks() { return gFailures; }

std::string Run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    pclose(pipe);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

std::string WaitForWindow(const std::string& title) {
    // The title is a regular expression inside single quotes: a dot matches any character unless
    // escaped, and a quote would end the shell word. The result is empty when no window shows
    // within 30 seconds.
    return Run("timeout 30 xdotool search --sync --onlyvisible --name '^" + title +
               "$' 2>/dev/null | head -n1");
}

void SetShotsFolder(const std::string& folder, const std::string& prefix) {
    gShots = folder;
    gPrefix = prefix;
    // The star stays outside the quotes so that the shell expands it; quoted, no old picture would
    // match.
    Run("rm -f '" + gShots + "/" + gPrefix + "'-*.png");
}

void Shot(const char* name) {
    // The windows draw on their own threads; give the last input a moment to show.
    Run("sleep 0.3; import -window root '" + gShots + "/" + gPrefix + "-" + name + ".png'");
}

void WindowShot(const std::string& window, const char* name) {
    Run("sleep 0.3; import -window " + window + " '" + gShots + "/" + gPrefix + "-" + name +
        ".png'");
}

void ClickAt(const std::string& window, int x, int y) {
    Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
        " click 1");
}

void Type(const std::string& text) { Run("xdotool type --delay 20 '" + text + "'"); }

void Keys(const std::string& keys) { Run("xdotool key --delay 50 " + keys); }

bool WaitFor(const std::function<bool()>& condition) {
    // 300 tries with 100 ms between them make 30 seconds, plus whatever the condition itself
    // takes.
    for (int i = 0; i < 300; i++) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

std::string Body(const std::string& request) {
    // The body starts after the blank line, so "POST / HTTP/1.1\r\n\r\na=1" gives "a=1"; a request
    // without a blank line gives an empty body.
    size_t start = request.find("\r\n\r\n");
    std::string body = start == std::string::npos ? "" : request.substr(start + 4);
    if (!body.empty() && body.back() == '\0') body.pop_back();
    return body;
}

bool PointSettingsAtServer(uint16 port) {
    SettingsFile settings("Settings", "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
    settings.AddString("server_host", "127.0.0.1:" + std::to_string(port));
    return settings.Save() == B_OK;
}

pid_t StartProgram(const char* path) {
    pid_t program = -1;
    char* arguments[] = {const_cast<char*>(path), nullptr};
    if (posix_spawn(&program, path, nullptr, nullptr, arguments, environ) != 0) return -1;
    return program;
}

void LogOnAs(const std::string& login, const std::string& user, const std::string& password,
             const char* typedShot) {
    // Whatever a field holds already (a remembered user name) is replaced.
    ClickAt(login, 150, 229);
    Keys("ctrl+a");
    Type(user);
    ClickAt(login, 150, 252);
    Keys("ctrl+a");
    Type(password);
    Shot(typedShot);
    ClickAt(login, 98, 307);
}

bool QuitWithCtrlQ(pid_t program, const std::string& window) {
    Run("xdotool windowfocus --sync " + window +
        " 2>/dev/null; xdotool key --clearmodifiers ctrl+q");
    int status = 0;
    // With WNOHANG waitpid returns 0 while the program runs, and its process id once, when it
    // reaps it. WaitFor stops at that first success, so status is kept for the exit check below.
    bool ended = WaitFor([&] { return waitpid(program, &status, WNOHANG) == program; });
    if (!ended) kill(program, SIGKILL), waitpid(program, &status, 0);
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
