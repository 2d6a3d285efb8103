// A user's road through a proxy that asks for a password, driven through the X server: it starts
// squid with Basic authentication and Quillbeam against the journal test server, turns the proxy
// on in the Network tab of Settings, meets the proxy's demand at the first log-on and its refusal
// of a wrong password, types the right one there, logs on and posts through squid, posts an entry
// whose answer is lost after the server stored it and sends it again (it is found, not posted
// twice), quits, and checks that the password is in neither the settings file nor its
// attributes. Each step's screen is saved as a
// PNG in the directory given. Runs inside drive-under-xvfb.sh, which provides DISPLAY and the
// user's directories. Exits 0 when every check held.
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "JournalTestServer.h"
#include "SquidUsers.h"
#include "TestWebServers.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

constexpr char kPassword[] = "pr0xy-word";

// Clicks into a field, replaces its text and commits it with Enter.
void Enter(const std::string& window, int x, int y, const std::string& text) {
    ClickAt(window, x, y);
    Keys("ctrl+a BackSpace");
    Type(text);
    Keys("Return");
}

// Does what makes an alert come up, pictures the screen with it and presses its button.
void SubmitAndDismiss(const std::function<void()>& action, const char* shot) {
    const std::vector<std::string> before = VisibleWindows();
    action();
    const std::string alert = WaitForNewWindow(before);
    Check(!alert.empty(), std::string("an alert appeared for ") + shot);
    Shot(shot);
    Run("xdotool windowfocus --sync " + alert + " 2>/dev/null; xdotool key Return");
    Check(WaitFor([&] {
              return Run("xdotool search --onlyvisible --name '' 2>/dev/null").find(alert) ==
                     std::string::npos;
          }),
          std::string("the alert went for ") + shot);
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
    SquidUsers users;
    TestWebServer squid;
    std::string why = users.Make({{"kim", kPassword}});
    TestWebServer::Options options;
    options.extraConfiguration = users.Configuration();
    if (why.empty()) why = squid.Start(TestWebServer::Kind::kSquid, options);
    if (!why.empty()) {
        fprintf(stderr, "FAIL: %s\n", why.c_str());
        return 1;
    }
    JournalTestServer server;
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;

    const std::string settings = OpenSettings();
    Enter(settings, 200, 95, "127.0.0.1");
    Enter(settings, 200, 123, std::to_string(squid.Port()));
    ClickAt(settings, 30, 65);
    WindowShot(settings, "1-proxy-on");
    Run("xdotool windowmove " + settings + " 600 0");

    // Without a password the proxy refuses the log-on, and the alert says where to give one;
    // with a wrong one it says the proxy refused it.
    SubmitAndDismiss([] { SubmitLogOn(); }, "2-proxy-asks");
    Enter(settings, 200, 151, "kim");
    Enter(settings, 200, 179, "not the password");
    SubmitAndDismiss([] { SubmitLogOn(); }, "2-proxy-refuses");
    Check(server.ConnectionsAccepted() == 0, "nothing reached the journal server");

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

    // The server stores the next entry and resets the connection, which squid answers with a
    // 502: the alert says the entry may have arrived, and the next "Send" finds it posted.
    ClickAt(writer, 300, 35);
    Type("Reset");
    ClickAt(writer, 150, 90);
    Type("Stored once");
    server.QueueBehaviour(JournalTestServer::Behaviour::kHandledThenReset);
    SubmitAndDismiss([&] { ClickAt(writer, 318, 167); }, "10-may-have-arrived");
    ClickAt(writer, 318, 167);
    Check(WaitFor([&] { return !Bodies(server, "getevents").empty(); }),
          "the second Send asked for the latest entries");
    WindowShot(writer, "11-already-posted");
    size_t stored = 0;
    for (const JournalAccount::Entry& entry : server.Service().Account().entries)
        stored += entry.event == "Stored once";
    Check(stored == 1, "the entry was stored once, not " + std::to_string(stored) + " times");
    Check(Bodies(server, "postevent").size() == 2, "the entry was sent once");
    for (const std::string& request : server.Requests())
        Check(request.find("Proxy-Authorization") == std::string::npos,
              "the journal server never sees the proxy's credentials");

    QuitFrom(writer, program);
    const std::string settingsBytes = SettingsBytes();
    Check(settingsBytes.find("proxy_user") != std::string::npos, "the user name is a setting");
    Check(settingsBytes.find(kPassword) == std::string::npos,
          "the password is in neither the settings file nor its attributes");
    server.Stop();
    return Finish();
}
