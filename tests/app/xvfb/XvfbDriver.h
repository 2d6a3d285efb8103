// What the programs that drive Quillbeam through the X server share: checks that count their
// failures, shell commands, xdotool's windows, clicks and keys, and pictures of the screen
// (ImageMagick's import). They run inside a script that provides DISPLAY and the user's
// directories (xvfb-session.sh).
#pragma once

#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "JournalTestServer.h"
#include "SettingsFile.h"

extern char** environ;

namespace xvfb {

// The folder the pictures go to and the first part of their names, set by the driver's main.
inline std::string gShots;
inline std::string gShotPrefix;
inline int gFailures = 0;

// Reads the driver's arguments, QUILLBEAM SHOTS_DIR; false after printing the usage.
inline bool TakeArguments(int argc, char** argv, const char* shotPrefix) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s QUILLBEAM SHOTS_DIR\n", argv[0]);
        return false;
    }
    gShots = argv[2];
    gShotPrefix = shotPrefix;
    return true;
}

inline void Check(bool condition, const std::string& what) {
    if (condition) return;
    fprintf(stderr, "FAIL: %s\n", what.c_str());
    gFailures++;
}

// Runs a shell command and returns its standard output without the last line break.
inline std::string Run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    pclose(pipe);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// The first visible window with exactly this title, waited for up to 30 seconds.
inline std::string WaitForWindow(const std::string& title) {
    return Run("timeout 30 xdotool search --sync --onlyvisible --name '^" + title +
               "$' 2>/dev/null | head -n1");
}

inline bool IsShown(const std::string& title) {
    return !Run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").empty();
}

inline void Shot(const char* name) {
    // The windows draw on their own threads; give the last input a moment to show.
    Run("sleep 0.3; import -window root '" + gShots + "/" + gShotPrefix + "-" + name + ".png'");
}

// Where a picture of this name is saved.
inline std::string PicturePath(const char* name) {
    return gShots + "/" + gShotPrefix + "-" + name + ".png";
}

// The darkest grey (0 black to 1 white) in a part of a picture file: 1 when the part is blank,
// -1 when there is no such picture.
inline double DarkestIn(const std::string& picture, int x, int y, int width, int height) {
    const std::string value =
        Run("convert '" + picture + "' -crop " + std::to_string(width) + "x" +
            std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y) +
            " -colorspace gray -format '%[fx:minima]' info:");
    return value.empty() ? -1 : atof(value.c_str());
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Saves what one window shows.
inline void WindowShot(const std::string& window, const char* name) {
    Run("sleep 0.3; import -window " + window + " '" + gShots + "/" + gShotPrefix + "-" + name +
        ".png'");
}

struct Point {
    int x, y;
};

// The window's upper-left corner on the screen.
inline Point WindowOrigin(const std::string& window) {
    Point origin{-1, -1};
    const std::string geometry = Run("xdotool getwindowgeometry " + window);
    const size_t at = geometry.find("Position: ");
    if (at != std::string::npos)
        sscanf(geometry.c_str() + at, "Position: %d,%d", &origin.x, &origin.y);
    return origin;
}

inline void ClickAt(const std::string& window, int x, int y, int clicks = 1) {
    Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
        " click --repeat " + std::to_string(clicks) + " --delay 80 1");
}

inline void Type(const std::string& text) { Run("xdotool type --delay 20 '" + text + "'"); }

inline void Keys(const std::string& keys) { Run("xdotool key --delay 50 " + keys); }

inline bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 300; i++) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// A request's form body, without the zero byte sent after it.
inline std::string Body(const std::string& request) {
    size_t start = request.find("\r\n\r\n");
    std::string body = start == std::string::npos ? "" : request.substr(start + 4);
    return body;
}

// The bodies of the requests the server has received in this mode.
inline std::vector<std::string> Bodies(const JournalTestServer& server, const std::string& mode) {
    std::vector<std::string> bodies;
    for (const std::string& request : server.Requests())
        if (std::string body = Body(request); body.rfind("mode=" + mode + "&", 0) == 0)
            bodies.push_back(body);
    return bodies;
}

// A settings file that points the program at the server; everything else is added with its
// default at start-up.
inline bool PointAt(const JournalTestServer& server) {
    SettingsFile settings("Settings", "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
    settings.AddString("server_host", "127.0.0.1:" + std::to_string(server.Port()));
    return settings.Save() == B_OK;
}

// Starts the program; -1 when it cannot be started.
inline pid_t StartProgram(const char* path) {
    pid_t program = -1;
    char* arguments[] = {const_cast<char*>(path), nullptr};
    if (posix_spawn(&program, path, nullptr, nullptr, arguments, environ) != 0) return -1;
    return program;
}

// Types "demo" and its password into the login window and clicks "Log On"; returns the login
// window. What the fields hold already (a user name remembered from an earlier run) is replaced.
inline std::string SubmitLogOn() {
    const std::string login = WaitForWindow("Quillbeam v1\\.61");
    Check(!login.empty(), "the login window appeared");
    Shot("1-login");
    ClickAt(login, 150, 229);
    Keys("ctrl+a");
    Type("demo");
    ClickAt(login, 150, 252);
    Keys("ctrl+a");
    Type("demo");
    Shot("2-typed");
    ClickAt(login, 98, 307);
    return login;
}

// Logs on as "demo" through the login window, and returns the writer.
inline std::string LogOn() {
    SubmitLogOn();
    const std::string writer = WaitForWindow("Demo Writer.s Dayleaf");
    Check(!writer.empty(), "the writer appeared under the user's title");
    Shot("3-writer");
    return writer;
}

// The ids of the visible windows that take input. The bubble help, which takes none, comes and
// goes wherever the pointer rests, and is never the alert or question a step waits for.
inline std::vector<std::string> VisibleWindows() {
    std::istringstream lines(
        Run("for window in $(xdotool search --onlyvisible --name '' 2>/dev/null); do"
            " xprop -id $window WM_HINTS 2>/dev/null | grep -q 'input focus: False' ||"
            " echo $window; done"));
    std::vector<std::string> windows;
    for (std::string line; std::getline(lines, line);) windows.push_back(line);
    return windows;
}

// The first window shown that was not among before (an alert, say), waited for; empty when
// none came.
inline std::string WaitForNewWindow(const std::vector<std::string>& before) {
    std::string shown;
    WaitFor([&] {
        for (const std::string& window : VisibleWindows())
            if (std::find(before.begin(), before.end(), window) == before.end()) shown = window;
        return !shown.empty();
    });
    return shown;
}

// Presses keys with the window focused, as a user who has just clicked it.
inline void PressIn(const std::string& window, const std::string& keys) {
    Run("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool key --clearmodifiers " +
        keys);
}

// Waits for the program to end by itself; true when it did so with status 0.
inline bool EndedWell(pid_t program) {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(program, &status, WNOHANG) == program; });
    if (!ended) kill(program, SIGKILL), waitpid(program, &status, 0);
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Opens the writer's File menu (its picture is "4-file-menu"), chooses its item-th item (from 1)
// with the keyboard and returns the window of this title that comes up.
inline std::string OpenFromFileMenu(const std::string& writer, int item, const std::string& title) {
    ClickAt(writer, 15, 8);
    Shot("4-file-menu");
    std::string keys;
    for (int i = 0; i < item; i++) keys += "Down ";
    Keys(keys + "Return");
    const std::string window = WaitForWindow(title);
    Check(!window.empty(), "the " + title + " appeared");
    return window;
}

// Quits with Ctrl+Q in the window (the writer, say) and checks that the program ended well.
inline void QuitFrom(const std::string& window, pid_t program) {
    PressIn(window, "ctrl+q");
    Check(EndedWell(program), "the program quit on Ctrl+Q");
}

// Opens Settings from the login window's File menu, at its first tab, "Network"; returns the
// window.
inline std::string OpenSettings() {
    const std::string login = WaitForWindow("Quillbeam v1\\.61");
    Check(!login.empty(), "the login window appeared");
    ClickAt(login, 15, 8);
    Keys("Down Return");
    const std::string settings = WaitForWindow("Settings");
    Check(!settings.empty(), "the Settings window appeared");
    return settings;
}

// Opens Settings and its Server tab; returns the window.
inline std::string OpenServerTab() {
    const std::string settings = OpenSettings();
    ClickAt(settings, 100, 15);
    return settings;
}

// The driver's last words and its exit status.
inline int Finish() {
    fprintf(stderr, "%s: %d failed checks; pictures in %s\n", gFailures ? "FAIL" : "OK", gFailures,
            gShots.c_str());
    return gFailures == 0 ? 0 : 1;
}

}  // namespace xvfb
