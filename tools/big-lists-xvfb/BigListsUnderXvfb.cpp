// The program as a user runs it on friends lists of 100,000 rows: it starts Quillbeam against
// the journal test server, logs on, opens "Account Manager" and waits until the Friends Of tab
// shows its first row ticked, then logs off. Prints how long that took, how much processor time
// the program spent and its anonymous resident memory before, filled and after the log-off; its
// exit status is 0 only when the program spent under a second of processor time on the fill and
// gave the lists' memory back. A measurement, not a test: run it inside
// tests/app/xvfb/drive-under-xvfb.sh (docs/account-manager.md).
#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "JournalTestServer.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000;
// The Friends Of list's first row, and its tick at the row's right end, in the window.
constexpr int kFriendsOfLeft = 3 + 1 + 5 + 7, kFriendsOfTop = 5 + 22 + 5 + 27;
constexpr int kTickLeft = kFriendsOfLeft + 150, kListWidth = 166;

double AnonymousMiB(pid_t program) {
    std::ifstream status("/proc/" + std::to_string(program) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0) return std::stod(line.substr(8)) / 1024.0;
    return -1;
}

// User and system time, in seconds.
double ProcessorSeconds(pid_t program) {
    std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; i++)
        if (i >= 14) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

bool FirstRowTicked(const std::string& window) {
    const Point origin = WindowOrigin(window);
    Shot("friends-of");
    QImage image(QString::fromStdString(gShots + "/" + gShotPrefix + "-friends-of.png"));
    for (int y = kFriendsOfTop + 1; y < kFriendsOfTop + 14; y++)
        for (int x = kTickLeft; x < kFriendsOfLeft + kListWidth; x++) {
            const QColor c = image.pixelColor(origin.x + x, origin.y + y);
            if (c.green() > 150 && c.red() < 100 && c.blue() < 150) return true;
        }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "big-lists")) return 2;
    JournalAccount account = JournalAccount::Demo();
    account.AddGeneratedFriends(kRows);
    JournalTestServer server(account);
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;
    const std::string writer = LogOn();
    const double before = AnonymousMiB(program), spentBefore = ProcessorSeconds(program);

    const auto start = Clock::now();
    const std::string manager = OpenFromFileMenu(writer, 2, "Account Manager");
    ClickAt(manager, 3 + 1 + 105, 5 + 10);  // the "Friends Of" tab
    Check(WaitFor([&] { return FirstRowTicked(manager); }), "Friends Of shows its first tick");
    const double filledMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double filled = AnonymousMiB(program);
    const double spent = ProcessorSeconds(program) - spentBefore;

    PressIn(writer, "ctrl+l");  // "Log Off"
    Check(!WaitForWindow("Quillbeam v1\\.61").empty(), "the login window came back");
    double after = filled;
    // The GUI thread frees its side of the lists and trims once it gets to it.
    Check(WaitFor(
              [&] { return (after = AnonymousMiB(program)) < before + 0.25 * (filled - before); }),
          "the log-off gave the lists' memory back");
    Check(spent < 1.0, "the fill took the program under a second of processor time");
    printf(
        "Account Manager on %d friends and %d friends-of, the real program under Xvfb:\n"
        "  menu chosen -> Friends Of ticked on screen: %.0f ms (xdotool and screen shots "
        "included)\n"
        "  processor time of the program meanwhile:    %.2f s\n"
        "  anonymous resident memory: %.1f MiB logged on, %.1f filled, %.1f after Log Off\n",
        kRows + 2, kRows + 2, filledMs, spent, before, filled, after);
    kill(program, SIGTERM);
    EndedWell(program);
    return Finish();
}
