// A user's road through a proxy that asks for a password, driven through the X server: it starts
// squid with Basic authentication and Quillbeam against the journal test server, turns the proxy
// on in the Network tab of Settings, meets the proxy's demand at the first log-on, types the
// user name and password there, logs on and posts through squid, quits, and checks that the
// password is in neither the settings file nor its attributes. Each step's screen is saved as a
// PNG in the directory given. Runs inside drive-under-xvfb.sh, which provides DISPLAY and the
// user's directories. Exits 0 when every check held.
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "JournalTestServer.h"
#include "SquidProxy.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

constexpr char kPassword[] = "pr0xy-word";

// The ids of the visible windows.
std::vector<std::string> VisibleWindows() {
    std::istringstream lines(Run("xdotool search --onlyvisible --name '' 2>/dev/null"));
    std::vector<std::string> windows;
    for (std::string line; std::getline(lines, line);) windows.push_back(line);
    return windows;
}

// Clicks into a field, replaces its text and commits it with Enter.
void Enter(const std::string& window, int x, int y, const std::string& text) {
    ClickAt(window, x, y);
    Keys("ctrl+a BackSpace");
    Type(text);
    Keys("Return");
}

// The settings file's bytes and every extended attribute's name and value.
std::string SettingsBytes() {
    const std::string path =
        std::string(getenv("XDG_CONFIG_HOME")) + "/x-ZVK/Quillbeam-Client/Settings";
    std::ifstream in(path, std::ios::binary);
    std::string all(std::istreambuf_iterator<char>(in), {});
    std::string names(65536, '\0');
    const ssize_t length = listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < length; at += ssize_t(strlen(names.c_str() + at)) + 1) {
        std::string value(1 << 20, '\0');
        const ssize_t size = getxattr(path.c_str(), names.c_str() + at, value.data(), value.size());
        all += names.c_str() + at;
        if (size > 0) all += value.substr(0, size_t(size));
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "proxy-post")) return 2;
    SquidProxy squid;
    std::string error;
    if (!squid.Start({{"kim", kPassword}}, &error)) {
        fprintf(stderr, "FAIL: %s\n", error.c_str());
        return 1;
    }
    JournalTestServer server;
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;

    // Settings, from the login window's File menu; its first tab is "Network".
    const std::string login = WaitForWindow("Quillbeam v1\\.61");
    Check(!login.empty(), "the login window appeared");
    ClickAt(login, 15, 8);
    Keys("Down Return");
    const std::string settings = WaitForWindow("Settings");
    Check(!settings.empty(), "the Settings window appeared");
    Enter(settings, 200, 95, "127.0.0.1");
    Enter(settings, 200, 123, std::to_string(squid.Port()));
    ClickAt(settings, 30, 65);
    WindowShot(settings, "1-proxy-on");
    Run("xdotool windowmove " + settings + " 600 0");

    // Without a password the proxy refuses the log-on, and the alert says where to give one.
    ClickAt(login, 150, 229);
    Keys("ctrl+a");
    Type("demo");
    ClickAt(login, 150, 252);
    Keys("ctrl+a");
    Type("demo");
    const std::vector<std::string> before = VisibleWindows();
    ClickAt(login, 98, 307);
    std::string alert;
    Check(WaitFor([&] {
              for (const std::string& window : VisibleWindows())
                  if (std::find(before.begin(), before.end(), window) == before.end())
                      alert = window;
              return !alert.empty();
          }),
          "an alert appeared");
    Shot("2-proxy-asks");
    Run("xdotool windowfocus --sync " + alert + " 2>/dev/null; xdotool key Return");
    Check(server.ConnectionsAccepted() == 0, "nothing reached the journal server");

    Enter(settings, 200, 151, "kim");
    Enter(settings, 200, 179, kPassword);
    WindowShot(settings, "3-credentials");

    const std::string writer = LogOn();
    ClickAt(writer, 300, 35);
    Type("Through the proxy");
    ClickAt(writer, 150, 90);
    Type("Posted past squid");
    ClickAt(writer, 318, 167);
    Check(WaitFor([&] { return !Bodies(server, "postevent").empty(); }),
          "the post reached the server through squid");
    Shot("9-sent");
    const std::vector<std::string> posts = Bodies(server, "postevent");
    Check(!posts.empty() &&
              posts[0].rfind("mode=postevent&event=Posted%20past%20squid&subject=Through%20the"
                             "%20proxy&",
                             0) == 0,
          "the post carries the entry: " + (posts.empty() ? "" : posts[0]));
    for (const std::string& request : server.Requests())
        Check(request.find("Proxy-Authorization") == std::string::npos,
              "the journal server never sees the proxy's credentials");

    QuitFrom(writer, program);
    const std::string stored = SettingsBytes();
    Check(stored.find("proxy_user") != std::string::npos, "the user name is a setting");
    Check(stored.find(kPassword) == std::string::npos,
          "the password is in neither the settings file nor its attributes");
    server.Stop();
    return Finish();
}
