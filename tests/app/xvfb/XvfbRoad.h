// What the drivers of a user's road through the program share: the journal test server and a
// settings file that points the program at it, the program started as a user starts it, input
// through the X server with xdotool, screen shots, checks that count their failures, and the
// quit. They run inside drive-under-xvfb.sh, which provides DISPLAY and the user's directories.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "JournalTestServer.h"
#include "SettingsFile.h"

extern char** environ;

class XvfbRoad {
public:
    // Pictures go to shots/prefix-NAME.png.
    XvfbRoad(std::string shots, std::string prefix)
        : fShots(std::move(shots)), fPrefix(std::move(prefix)) {}

    JournalTestServer server;

    void Check(bool condition, const std::string& what) {
        if (condition) return;
        fprintf(stderr, "FAIL: %s\n", what.c_str());
        fFailures++;
    }

    // Runs a shell command and returns its standard output without the last line break.
    static std::string Run(const std::string& command) {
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
    static std::string WaitForWindow(const std::string& title) {
        return Run("timeout 30 xdotool search --sync --onlyvisible --name '^" + title +
                   "$' 2>/dev/null | head -n1");
    }

    // Saves the whole screen; returns the file's path.
    std::string Shot(const char* name) const {
        const std::string path = fShots + "/" + fPrefix + "-" + name + ".png";
        // The windows draw on their own threads; give the last input a moment to show.
        Run("sleep 0.3; import -window root '" + path + "'");
        return path;
    }

    static void ClickAt(const std::string& window, int x, int y) {
        Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
            std::to_string(y) + " click 1");
    }
    static void Type(const std::string& text) { Run("xdotool type --delay 20 '" + text + "'"); }
    static void Keys(const std::string& keys) { Run("xdotool key --delay 50 " + keys); }

    // Up to 30 seconds.
    static bool WaitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 300; i++) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return condition();
    }

    static std::string Body(const std::string& request) {
        size_t start = request.find("\r\n\r\n");
        std::string body = start == std::string::npos ? "" : request.substr(start + 4);
        if (!body.empty() && body.back() == '\0') body.pop_back();
        return body;
    }

    // Starts the server and the program, and logs on as the demo user through the login
    // window; returns the writer's window, or empty when the road is blocked.
    std::string StartAndLogOn(const char* program) {
        if (server.Start() != B_OK) return "";
        {
            // A settings file that points the program at the test server; everything else is
            // added with its default at start-up.
            SettingsFile settings("Settings", "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
            settings.AddString("server_host", "127.0.0.1:" + std::to_string(server.Port()));
            if (settings.Save() != B_OK) return "";
        }
        char* arguments[] = {const_cast<char*>(program), nullptr};
        if (posix_spawn(&fProgram, program, nullptr, nullptr, arguments, environ) != 0) return "";

        const std::string login = WaitForWindow("Quillbeam v1\\.61");
        Check(!login.empty(), "the login window appeared");
        Shot("1-login");
        ClickAt(login, 150, 229);
        Type("demo");
        ClickAt(login, 150, 252);
        Type("demo");
        Shot("2-typed");
        ClickAt(login, 98, 307);

        const std::string writer = WaitForWindow("Demo Writer.s Dayleaf");
        Check(!writer.empty(), "the writer appeared under the user's title");
        Shot("3-writer");
        return writer;
    }

    // Quits with Ctrl+Q in the writer, stops the server and reports; the exit status.
    int QuitAndReport(const std::string& writer) {
        Run("xdotool windowfocus --sync " + writer +
            " 2>/dev/null; xdotool key --clearmodifiers ctrl+q");
        int status = 0;
        bool ended = WaitFor([&] { return waitpid(fProgram, &status, WNOHANG) == fProgram; });
        if (!ended) kill(fProgram, SIGKILL), waitpid(fProgram, &status, 0);
        Check(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0, "the program quit on Ctrl+Q");
        server.Stop();
        fprintf(stderr, "%s: %d failed checks; pictures in %s\n", fFailures ? "FAIL" : "OK",
                fFailures, fShots.c_str());
        return fFailures == 0 ? 0 : 1;
    }

private:
    std::string fShots;
    std::string fPrefix;
    int fFailures = 0;
    pid_t fProgram = -1;
};
