// The friends list of 100,000 rows from the journal test server: exchange, parse, fill and draw
// by the Friends tab, against a bare Qt list fed by a one-pass parser of the same reply; then the
// whole Account Manager filling both lists of 100,000 rows and marking the mutual friends, and
// what it gives back at log-off. Each run is a process of its own (this program, given the
// side), so that resident memory is each side's alone; the two sides alternate. Prints
// min/median/max and the ratios of the medians; exit status 0 only when every goal is met.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QListWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BAutolock.h"
#include "BListView.h"
#include "BWindow.h"
#include "BenchmarkSender.h"
#include "CommandBlockManager.h"
#include "CommandSender.h"
#include "DLAccount.h"
#include "DLViewFriends.h"
#include "DLViewFriendsOf.h"
#include "FillGeneration.h"
#include "FriendListItem.h"
#include "GuiBenchmarkMain.h"
#include "GuiThread.h"
#include "JournalExchange.h"
#include "JournalTestServer.h"
#include "OS.h"
#include "WindowWidget.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000;
constexpr int kRuns = 7;
constexpr double kTimeGoal = 1.2;
constexpr double kMemoryGoal = 1.2;
constexpr double kAccountFillGoalMs = 1000;

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "friends_list_benchmark: %s\n", what);
    exit(1);
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The process's anonymous resident memory: its heap and stacks, without the pages of the
// libraries' files, which the first use of a code path maps in for good.
double ResidentMiB() {
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr) Fail("no /proc/self/status");
    char line[256];
    long kib = -1;
    while (kib < 0 && fgets(line, sizeof(line), status) != nullptr)
        if (sscanf(line, "RssAnon: %ld kB", &kib) != 1) kib = -1;
    fclose(status);
    if (kib < 0) Fail("no RssAnon");
    return double(kib) / 1024.0;
}

// One run's figures, printed by the child and read by the parent.
struct Figures {
    double ms = 0;
    double mib = 0;
    double keptMib = 0;  // what a log-off leaves of the growth (the Account Manager only)
};

// Draws the window's pending pictures and paints its widget once, as a frame would.
void DrawWindow(BWindow* window) {
    {
        BAutolock lock(window);
        window->UpdateIfNeeded();
    }
    WindowWidget* widget = window->_Widget();
    GuiThread::Call([widget] { widget->grab(); });
}

Figures RunFriendsTab(uint16 port) {
    auto sender = std::make_shared<BenchmarkSender>(port);
    auto* window = new BWindow(BRect(100, 100, 461, 355), "Friends", B_TITLED_WINDOW, 0);
    auto* friends = new DLViewFriends(window, sender);
    FillGeneration fills;
    {
        BAutolock lock(window);
        window->AddChild(friends);
    }
    window->Show();
    DrawWindow(window);
    const double before = ResidentMiB();
    const auto start = Clock::now();
    {
        BAutolock lock(window);
        friends->FillList(fills.Begin());
    }
    status_t result;
    wait_for_thread(friends->FillThread(), &result);
    DrawWindow(window);
    Figures figures{Milliseconds(Clock::now() - start), ResidentMiB() - before};
    BAutolock lock(window);
    if (friends->ListView()->CountItems() < kRows) Fail("the Friends tab lacks rows");
    return figures;
}

// The same request's bytes over a socket of its own, the reply read to its end.
std::string RawExchange(uint16 port, const std::string& request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        Fail("no connection");
    if (send(socket, request.data(), request.size(), 0) != ssize_t(request.size()))
        Fail("request not sent");
    std::string reply;
    char buffer[65536];
    for (ssize_t got; (got = recv(socket, buffer, sizeof(buffer), 0)) > 0;)
        reply.append(buffer, size_t(got));
    close(socket);
    return reply;
}

// One pass over the body: the value after each key "friend_..._user", in the reply's order.
QStringList ParseOnePass(const std::string& reply) {
    QStringList names;
    names.reserve(kRows);
    size_t position = reply.find("\r\n\r\n");
    if (position == std::string::npos) Fail("a reply without a body");
    position += 4;
    bool wanted = false, isKey = true;
    while (position < reply.size()) {
        size_t end = reply.find('\n', position);
        if (end == std::string::npos) end = reply.size();
        const std::string_view line(reply.data() + position, end - position);
        if (!isKey && wanted) names.append(QString::fromUtf8(line.data(), qsizetype(line.size())));
        if (isKey) wanted = line.starts_with("friend_") && line.ends_with("_user");
        isKey = !isKey;
        position = end + 1;
    }
    return names;
}

Figures RunBareList(uint16 port) {
    BenchmarkSender host(port);
    CommandBlockManager block;
    block.SetValue("mode", "getfriends", false);
    block.SetValue("ver", "1", false);
    std::unique_ptr<char[]> request(JournalExchange(&host).FormatCommand(&block));
    auto* list = GuiThread::Call([] {
        auto* window = new QWidget;
        window->resize(361, 255);
        auto* made = new QListWidget(window);
        made->setUniformItemSizes(true);
        (new QVBoxLayout(window))->addWidget(made);
        window->show();
        window->grab();
        return made;
    });
    const double before = ResidentMiB();
    const auto start = Clock::now();
    const std::string reply = RawExchange(port, request.get());
    QStringList names = ParseOnePass(reply);
    GuiThread::Call([list, &names] {
        list->addItems(names);
        list->window()->grab();
    });
    Figures figures{Milliseconds(Clock::now() - start), ResidentMiB() - before};
    if (GuiThread::Call([list] { return list->count(); }) < kRows) Fail("the bare list lacks rows");
    return figures;
}

Figures RunAccountManager(uint16 port) {
    auto sender = std::make_shared<BenchmarkSender>(port);
    auto* account = new DLAccount(sender, nullptr);
    account->Show();
    DrawWindow(account);
    const double before = ResidentMiB();
    const auto start = Clock::now();
    account->FillList();
    const thread_id fill = find_thread("wait_filllist");
    status_t result;
    if (fill >= 0) wait_for_thread(fill, &result);
    DrawWindow(account);
    Figures figures{Milliseconds(Clock::now() - start), ResidentMiB() - before};
    {
        BAutolock lock(account);
        BListView* friendsOf = account->FriendsOfView()->ListView();
        if (friendsOf->CountItems() < kRows) Fail("Friends Of lacks rows");
        if (!static_cast<FriendListItem*>(friendsOf->ItemAt(0))->IsMutual()) Fail("no mutual mark");
    }
    account->CleanUp();
    GuiThread::ReleaseFreedMemory();
    GuiThread::Call([] {});
    figures.keptMib = ResidentMiB() - before;
    return figures;
}

// The demo account with generated friends lists alone.
JournalAccount BenchmarkAccount() {
    JournalAccount account = JournalAccount::Demo();
    account.friends.clear();
    account.friendOf.clear();
    account.AddGeneratedFriends(kRows);
    return account;
}

int RunSide(const std::string& side, uint16 port) {
    return RunGuiBenchmark("application/x-vnd.quillbeam-friends-bench", [&] {
        const Figures figures = side == "ours"   ? RunFriendsTab(port)
                                : side == "bare" ? RunBareList(port)
                                                 : RunAccountManager(port);
        printf("%.3f %.3f %.3f\n", figures.ms, figures.mib, figures.keptMib);
        fflush(stdout);
        // The windows are left to the process's end: only the figures matter here.
        _exit(0);
        return 0;
    });
}

Figures RunChild(const char* program, const char* side, uint16 port) {
    const std::string command =
        std::string(program) + " --side " + side + " --port " + std::to_string(port);
    FILE* child = popen(command.c_str(), "r");
    Figures figures;
    if (child == nullptr ||
        fscanf(child, "%lf %lf %lf", &figures.ms, &figures.mib, &figures.keptMib) != 3)
        Fail("a run gave no figures");
    if (pclose(child) != 0) Fail("a run failed");
    return figures;
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void Print(const char* what, const char* unit, const std::vector<double>& values) {
    const Spread spread = SpreadOf(values);
    printf("  %-34s min %8.1f  median %8.1f  max %8.1f %s\n", what, spread.min, spread.median,
           spread.max, unit);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "--side") == 0) return RunSide(argv[2], uint16(atoi(argv[4])));
    // Without arguments it starts its own server; with "--port N" it uses one already running
    // with such an account.

    JournalTestServer server(BenchmarkAccount());
    if (server.Start() != B_OK) return 1;

    std::vector<double> oursMs, oursMib, bareMs, bareMib, accountMs, accountMib, keptMib;
    for (int run = 0; run < kRuns; run++) {
        const Figures ours = RunChild(argv[0], "ours", server.Port());
        const Figures bare = RunChild(argv[0], "bare", server.Port());
        oursMs.push_back(ours.ms);
        oursMib.push_back(ours.mib);
        bareMs.push_back(bare.ms);
        bareMib.push_back(bare.mib);
    }
    for (int run = 0; run < 3; run++) {
        const Figures manager = RunChild(argv[0], "account", server.Port());
        accountMs.push_back(manager.ms);
        accountMib.push_back(manager.mib);
        keptMib.push_back(manager.keptMib);
    }

    printf("Friends list of %d rows: exchange + parse + fill + draw (%d alternating runs)\n", kRows,
           kRuns);
    Print("Friends tab", "ms", oursMs);
    Print("bare Qt list, one-pass parser", "ms", bareMs);
    Print("Friends tab, memory growth", "MiB", oursMib);
    Print("bare Qt list, memory growth", "MiB", bareMib);
    const double timeRatio = SpreadOf(oursMs).median / SpreadOf(bareMs).median;
    const double memoryRatio = SpreadOf(oursMib).median / SpreadOf(bareMib).median;
    printf("  time ratio %.2fx (goal <= %.1fx), memory ratio %.2fx (goal <= %.1fx)\n", timeRatio,
           kTimeGoal, memoryRatio, kMemoryGoal);
    printf("Account Manager, %d friends and %d friends-of, both filled and marked:\n", kRows,
           kRows);
    Print("filled and drawn", "ms", accountMs);
    Print("memory growth", "MiB", accountMib);
    Print("memory kept after log-off", "MiB", keptMib);
    const Spread kept = SpreadOf(keptMib), grown = SpreadOf(accountMib);
    const bool met = timeRatio <= kTimeGoal && memoryRatio <= kMemoryGoal &&
                     SpreadOf(accountMs).median <= kAccountFillGoalMs &&
                     kept.median <= 0.2 * grown.median;
    printf("goals: %s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}
