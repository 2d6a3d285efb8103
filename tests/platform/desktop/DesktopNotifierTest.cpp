/*
 * Runs DesktopNotifier, ScreenSaver and WebBrowser against buses that the tests start themselves.
 * The early tests cover the poor cases: no bus, a bus without a server, an owner that never
 * answers, and addresses that are no web addresses. The suite at the end starts dunst on its own X
 * server and follows one path from Show to the Notify call, dunst's answer, the action and the
 * opened page. Each result is seen from two sides, the notifier's own counts and a
 * NotificationWatch on the bus. That suite shares static helpers, which must start in order and
 * end with dunst first.
 */
#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DesktopNotifier.h"
#include "NotificationWatch.h"
#include "PrivateBus.h"
#include "ScreenSaver.h"
#include "StandInBrowser.h"
#include "TestDirectories.h"
#include "TestPlayers.h"
#include "WebBrowser.h"
#include "XvfbServer.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Upper bound for the notifier's waits; each names a condition to wait for, so the bound is meant
// to matter only in a failing run.
constexpr auto kGuard = 20s;
constexpr char kNotifications[] = "org.freedesktop.Notifications";

// A directory that already exists is accepted, but each bus is given a name of its own so that no
// two share files.
std::string Directory(const std::string& name) {
    std::string directory = TestDirectories::Current().Root() + "/" + name;
    std::filesystem::create_directories(directory);
    return directory;
}

// The process's environment with these variables set.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
    // Entries that a change overrides are left out first and the changes appended after, so a
    // variable never appears twice with two values.
    std::vector<std::string> result;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        bool replaced = false;
        // Compares names up to and including '=': for "DISPLAY=:5" that is the first 8 characters,
        // so "DISPLAY2=x" is kept. Each change must contain '=', since without one the length
        // becomes npos + 1, which is 0, and every entry would count as replaced.
        for (const std::string& change : changes)
            replaced = replaced ||
                       entry.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0;
        if (!replaced) result.push_back(entry);
    }
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

// Runs argv with the environment given; its standard output, when asked for, once it ended.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            int output = -1) {
    // These hold pointers into the caller's strings, which must stay unchanged until posix_spawnp
    // has returned. The casts only satisfy its signature.
    std::vector<char*> arguments, variables;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    for (const std::string& variable : environment)
        variables.push_back(const_cast<char*>(variable.c_str()));
    variables.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves close-on-exec off on the copy, so the child keeps its standard output while the
    // pipe's own descriptors close when the program starts.
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    // posix_spawnp returns an error number and may leave pid unspecified on failure, hence the
    // reset; callers test for pid > 0.
    pid_t pid = -1;
    if (posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), variables.data()) !=
        0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Gives an empty string when the pipe or the program could not be started, just as for a program
// that printed nothing; the exit status is dropped.
std::string RunForOutput(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment) {
    int pipes[2];
    if (pipe2(pipes, O_CLOEXEC) != 0) return "";
    const pid_t pid = Spawn(argv, environment, pipes[1]);
    // The parent must give up its writing end, or read would never report the end of the output.
    // If the spawn failed, this closes the last writer and the loop ends at once.
    close(pipes[1]);
    std::string output;
    char buffer[256];
    // Output is drained before waitpid: a child that fills the pipe would block on writing while
    // the parent waited for it to end.
    ssize_t count;
    while ((count = read(pipes[0], buffer, sizeof(buffer))) > 0) output.append(buffer, count);
    close(pipes[0]);
    int status;
    if (pid > 0) waitpid(pid, &status, 0);
    return output;
}

// The user's name goes into both the body and the address, so a test can tell which notice was
// shown and which page was opened.
DesktopNotice FriendsNotice(const std::string& user) {
    return {"Quillbeam", "New entries from friends", user + "'s friends have written new entries.",
            "quillbeam", "Open Friends Page",        "http://127.0.0.1:1/~" + user + "/friends"};
}

TEST(DesktopNotifierWithoutServer, ShowsNothingAndFailsNothing) {
    PrivateBus bus(Directory("bare-bus"));
    ASSERT_TRUE(bus.Running());
    // In turn: no address, a working bus on which nobody serves notifications, and an address that
    // leads to no bus.
    for (const std::string& address : {std::string(), bus.Address(), std::string("tcp:host=x")}) {
        SCOPED_TRACE("bus \"" + address + "\"");
        DesktopNotifier notifier(address);
        notifier.Show(FriendsNotice("demo"));
        // Two notices are shown but one handled is enough, so the check holds whether the notifier
        // takes them singly or lets the later stand for both.
        notifier.Show(FriendsNotice("demo"));
        EXPECT_TRUE(
            notifier.WaitFor([](const auto& counts) { return counts.handled >= 1; }, kGuard));
        EXPECT_EQ(notifier.GetCounts().shown, 0u);
    }
    EXPECT_FALSE(ScreenSaver::IsActive(bus.Address(), 500000)) << "no screen saver on the bus";
}

// A screen saver of the test's own: owns its name on the bus and answers GetActive with active.
class FakeScreenSaver {
public:
    FakeScreenSaver(const std::string& address, bool active) : fActive(active) {
        // A private connection is needed because libdbus does not let a shared one be closed, as
        // the destructor does. Registering comes before the name request, which needs a registered
        // connection.
        fConnection = dbus_connection_open_private(address.c_str(), nullptr);
        // Without queueing, a name that is already taken fails at once. The thread starts only
        // after full success, so Serving can go by whether it exists.
        if (fConnection == nullptr || !dbus_bus_register(fConnection, nullptr) ||
            dbus_bus_request_name(fConnection, "org.freedesktop.ScreenSaver",
                                  DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  nullptr) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            return;
        fThread = std::thread([this] { _Serve(); });
    }
    ~FakeScreenSaver() {
        // The thread uses the connection until it is joined, so closing comes last. The flag is
        // seen after at most about 100 ms, the length of one read.
        fQuit = true;
        if (fThread.joinable()) fThread.join();
        if (fConnection != nullptr) {
            dbus_connection_close(fConnection);
            dbus_connection_unref(fConnection);
        }
    }
    bool Serving() const { return fThread.joinable(); }

private:
    void _Serve() {
        // Returns false once the connection is lost, which also ends the thread. The inner loop
        // empties the queue, since one read may bring several messages.
        while (!fQuit && dbus_connection_read_write(fConnection, 100)) {
            while (DBusMessage* message = dbus_connection_pop_message(fConnection)) {
                if (dbus_message_is_method_call(message, "org.freedesktop.ScreenSaver",
                                                "GetActive")) {
                    DBusMessage* reply = dbus_message_new_method_return(message);
                    // libdbus reads a whole dbus_bool_t from the address it is given, which is
                    // wider than the bool member.
                    const dbus_bool_t active = fActive;
                    dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &active, DBUS_TYPE_INVALID);
                    // Sending only queues the reply; what is not written at once goes out with the
                    // next read_write.
                    dbus_connection_send(fConnection, reply, nullptr);
                    dbus_message_unref(reply);
                }
                dbus_message_unref(message);
            }
        }
    }

    const bool fActive;
    DBusConnection* fConnection = nullptr;
    // Started in the constructor's body, when fQuit, declared after it, is already initialised.
    std::thread fThread;
    std::atomic<bool> fQuit{false};
};

// A notification server that never answers holds nothing up: the notifier ends at once while
// its notice waits for the answer.
TEST(DesktopNotifierWithoutServer, ASilentServerHoldsUpNothing) {
    PrivateBus bus(Directory("silent-bus"));
    ASSERT_TRUE(bus.Running());
    NotificationWatch watch(bus.Address());
    ASSERT_TRUE(watch.Watching());
    SilentPlayer silent(bus.Address(), kNotifications);
    ASSERT_TRUE(silent.Owned());
    auto notifier = std::make_unique<DesktopNotifier>(bus.Address());
    notifier->Show(FriendsNotice("demo"));
    // Once the call has been seen on the bus, the notifier is destroyed with an answer
    // outstanding, not before it has sent anything.
    ASSERT_TRUE(
        watch.WaitFor([](const NotificationWatch::Seen& seen) { return !seen.notices.empty(); }));
    EXPECT_EQ(notifier->GetCounts().handled, 0u) << "no answer came";
    std::mutex lock;
    std::condition_variable changed;
    bool gone = false;
    // Destruction runs on another thread so that a hang shows as a failed expectation with a time
    // limit.
    std::thread ender([&] {
        notifier.reset();
        std::lock_guard guard(lock);
        gone = true;
        changed.notify_all();
    });
    {
        // Well below the five seconds a notice waits for its answer.
        std::unique_lock guard(lock);
        // An expectation, not an assertion: returning early would destroy a thread not yet joined,
        // which terminates the process. The join also keeps the locals alive for as long as the
        // thread uses them.
        EXPECT_TRUE(changed.wait_for(guard, 3s, [&] { return gone; }));
    }
    ender.join();
}

TEST(ScreenSaverTest, ActiveOnlyWhenTheScreenSaverSaysSoInTime) {
    PrivateBus bus(Directory("screen-saver-bus"));
    ASSERT_TRUE(bus.Running());
    EXPECT_FALSE(ScreenSaver::IsActive(bus.Address(), 2'000'000)) << "no screen saver";
    // Each saver closes its connection at the end of its round, which makes the bus free the name
    // for the next owner.
    for (bool active : {true, false}) {
        FakeScreenSaver saver(bus.Address(), active);
        ASSERT_TRUE(saver.Serving());
        EXPECT_EQ(ScreenSaver::IsActive(bus.Address(), 5'000'000), active);
    }
    SilentPlayer silent(bus.Address(), "org.freedesktop.ScreenSaver");
    ASSERT_TRUE(silent.Owned());
    EXPECT_FALSE(ScreenSaver::IsActive(bus.Address(), 300'000)) << "one that never answers";
}

TEST(WebBrowserTest, HandsOverOnlyWebAddresses) {
    struct Case {
        const char* address;
        bool web;
    };
    // The scheme may be in any case and a port is allowed, but a host is required, and a space, a
    // line break or anything before the scheme spoils the address.
    for (const Case& test :
         {Case{"http://www.dayleaf.com/~demo/friends", true},
          Case{"HTTPS://127.0.0.1:8443/~demo/friends", true}, Case{"file:///etc/passwd", false},
          Case{"javascript:alert(1)", false}, Case{"http://", false}, Case{"http:///path", false},
          Case{"http://host/a b", false}, Case{"http://host/\n--x", false},
          Case{"-http://host", false}, Case{"ftp://host/", false}}) {
        EXPECT_EQ(WebBrowser::IsWebAddress(test.address), test.web) << test.address;
        // Open is called only for refused addresses, so this test starts no browser.
        if (!test.web) {
            EXPECT_EQ(WebBrowser::Open(test.address), B_BAD_VALUE) << test.address;
        }
    }
}

// dunst on an X server and a bus of the test's own: the notices are read back from the bus and
// with dunst's own control command, and the action is taken with it.
class DesktopNotifierTest : public testing::Test {
protected:
    // Stops at the first helper that fails and leaves the later ones null. SetUp checks them in
    // the same order, so it never reaches through a null one.
    static void SetUpTestSuite() {
        if (!XvfbServer::IsInstalled("dunst") || !XvfbServer::IsInstalled("dunstctl")) return;
        sBrowser = new StandInBrowser(Directory("browser"));
        // Read by the notifier's thread, which does not run yet.
        setenv("BROWSER", sBrowser->Script().c_str(), 1);
        sX = new XvfbServer(Directory("x") + "/xvfb.log");
        if (sX->InitCheck() != B_OK) return;
        sBus = new PrivateBus(Directory("bus"));
        if (!sBus->Running()) return;
        sWatch = new NotificationWatch(sBus->Address());
        const std::string config = Directory("dunst") + "/dunstrc";
        // Notices stay until closed, so a replacement never meets an expired one.
        std::ofstream(config) << "[global]\n    font = DejaVu Sans 9\n"
                              << "[urgency_normal]\n    timeout = 0\n";
        // Kept for the whole suite, because dunstctl needs the same bus and the screenshot the
        // same display.
        sDunstEnvironment = new std::vector<std::string>(Environment(
            {"DISPLAY=" + sX->Display(), "DBUS_SESSION_BUS_ADDRESS=" + sBus->Address()}));
        sDunst = Spawn({"dunst", "-config", config}, *sDunstEnvironment);
    }
    static void TearDownTestSuite() {
        // The check matters: kill with -1 would signal every process the user may signal. Dunst is
        // ended and reaped before the bus and the X server it uses go away.
        if (sDunst > 0) {
            kill(sDunst, SIGTERM);
            int status;
            waitpid(sDunst, &status, 0);
        }
        delete sWatch;
        delete sBus;
        delete sX;
        delete sBrowser;
        delete sDunstEnvironment;
    }

    void SetUp() override {
        if (sBrowser == nullptr) GTEST_SKIP() << "dunst is not installed";
        ASSERT_EQ(sX->InitCheck(), B_OK) << "Xvfb did not start";
        ASSERT_TRUE(sBus->Running());
        ASSERT_TRUE(sWatch->Watching());
        ASSERT_GT(sDunst, 0);
        // Spawn returns before dunst is ready; a notice shown earlier would find no server.
        ASSERT_TRUE(sWatch->WaitFor([](const NotificationWatch::Seen& seen) {
            return seen.serverOwnsName;
        })) << "dunst did not take the notification server's name";
    }

    static std::string Dunstctl(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"dunstctl"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunForOutput(argv, *sDunstEnvironment);
    }

    static inline StandInBrowser* sBrowser = nullptr;
    static inline XvfbServer* sX = nullptr;
    static inline PrivateBus* sBus = nullptr;
    static inline NotificationWatch* sWatch = nullptr;
    static inline std::vector<std::string>* sDunstEnvironment = nullptr;
    static inline pid_t sDunst = -1;
};

TEST_F(DesktopNotifierTest, OneNoticeAtATimeWhoseActionOpensTheBrowser) {
    DesktopNotifier notifier(sBus->Address());
    notifier.Show(FriendsNotice("demo"));
    ASSERT_TRUE(notifier.WaitFor([](const auto& counts) { return counts.shown >= 1; }, kGuard));
    // The watch is a separate observer and may lag behind the notifier's count, so it gets a wait
    // of its own.
    ASSERT_TRUE(sWatch->WaitFor(
        [](const NotificationWatch::Seen& seen) { return seen.notices.size() >= 1; }));
    const NotificationWatch::Notice first = sWatch->Get().notices.at(0);
    // In the notification protocol 0 replaces nothing, and the actions are a flat list of key and
    // label in turn.
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.summary, "New entries from friends");
    EXPECT_EQ(first.body, "demo's friends have written new entries.");
    EXPECT_EQ(first.icon, "quillbeam");
    EXPECT_EQ(first.actions, (std::vector<std::string>{"default", "Open Friends Page"}));
    EXPECT_EQ(Dunstctl({"count", "displayed"}), "1\n");
    // What dunst shows, for a person to look at.
    std::filesystem::create_directories(QB_SNAPSHOT_DIR);
    RunForOutput({"import", "-window", "root", std::string(QB_SNAPSHOT_DIR) + "/dunst-notice.png"},
                 *sDunstEnvironment);

    // The second replaces the first: the same id, and still one on the screen.
    notifier.Show(FriendsNotice("kim"));
    ASSERT_TRUE(notifier.WaitFor([](const auto& counts) { return counts.shown >= 2; }, kGuard));
    const NotificationWatch::Seen seen = sWatch->Get();
    ASSERT_EQ(seen.notices.size(), 2u) << "one Notify per notice";
    EXPECT_NE(seen.notices[1].replaces, 0u);
    EXPECT_EQ(seen.notices[1].body, "kim's friends have written new entries.");
    EXPECT_EQ(Dunstctl({"count", "displayed"}), "1\n");

    Dunstctl({"action", "0"});
    ASSERT_TRUE(sWatch->WaitFor([](const NotificationWatch::Seen& seen) {
        return !seen.actionsInvoked.empty();
    })) << "dunst took no action";
    // A server keeps the id of a notice that is replaced, so the action carries the id the second
    // notice named.
    EXPECT_EQ(sWatch->Get().actionsInvoked[0], seen.notices[1].replaces);
    // Both notices share one id, so this shows that the action opens the latest page, kim's and
    // not demo's.
    EXPECT_EQ(sBrowser->Opened(), "http://127.0.0.1:1/~kim/friends");
    EXPECT_TRUE(notifier.WaitFor([](const auto& counts) { return counts.opened == 1; }, kGuard));
}

}  // namespace
