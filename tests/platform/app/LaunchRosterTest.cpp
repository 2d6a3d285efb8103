/*
 * Runs LaunchRoster against real lock files, Unix sockets and directories. One registration of a
 * signature succeeds, later ones while it lives are refused with B_ALREADY_RUNNING, and each
 * refusal calls the callback of the first. Activations collects those callbacks, and the test
 * thread blocks on its count instead of sleeping. Further tests feed the socket malformed
 * requests, move the runtime directory, and check which existing directories are accepted as
 * private. The last two repeat the refusal through BApplication, once inside a running application
 * and once while a second one is being constructed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "AppDefs.h"
#include "BApplication.h"
#include "LaunchRoster.h"
#include "TestDirectories.h"

namespace {

constexpr char kSignature[] = "application/x-roster-test";

// Counts activations; waits through a condition variable.
class Activations {
public:
    void Add() {
        // Notifying with the mutex still held means a waiter cannot see the new count, return and
        // destroy the condition variable before notify_all has been called.
        std::lock_guard lock(fMutex);
        fCount++;
        fChanged.notify_all();
    }
    // Waits for at least count, so activations that came before the call are not missed; gives
    // false after a minute. Use Count where an excess matters.
    bool WaitFor(int count) {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, std::chrono::minutes(1), [&] { return fCount >= count; });
    }
    int Count() {
        std::lock_guard lock(fMutex);
        return fCount;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    int fCount = 0;
};

// Connects to the instance's socket and sends raw bytes, as a foreign peer would.
void SendRaw(const std::string& bytes) {
    std::string path = LaunchRoster::SocketPath(kSignature);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Copies the path without its terminator, which the zeroed address supplies; the path must
    // therefore be shorter than sun_path.
    memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // An empty string makes a peer that connects and closes without sending a byte.
    if (!bytes.empty()) {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    close(fd);
}

}  // namespace

TEST(LaunchRoster, SecondStartActivatesTheFirstAndIsRefused) {
    // Declared before the roster and so destroyed after it, because the registered callback keeps
    // a reference to it.
    Activations activations;
    LaunchRoster first(kSignature);
    ASSERT_EQ(first.Register([&] { activations.Add(); }), B_OK);
    // The slash of the signature becomes an underscore, so the socket is a single file name and
    // not a file in a subdirectory.
    EXPECT_EQ(LaunchRoster::SocketPath(kSignature),
              TestDirectories::Current().Root() + "/runtime/application_x-roster-test.sock");

    // The second round waits for a count of 2, so the first activation cannot satisfy it, and the
    // listener must have outlived the first refused instance.
    for (int start = 1; start <= 2; start++) {
        LaunchRoster second(kSignature);
        EXPECT_EQ(second.Register([] { ADD_FAILURE() << "the refused start never listens"; }),
                  B_ALREADY_RUNNING);
        EXPECT_TRUE(activations.WaitFor(start));
    }
}

TEST(LaunchRoster, TheNextInstanceTakesOverOnceTheFirstHasEnded) {
    {
        // The inner scope destroys this roster, which has to free the signature before the next
        // one registers.
        LaunchRoster first(kSignature);
        ASSERT_EQ(first.Register([] {}), B_OK);
    }
    Activations activations;
    LaunchRoster next(kSignature);
    ASSERT_EQ(next.Register([&] { activations.Add(); }), B_OK);
    // Reaches the socket without a competing roster, which shows that the path now leads to the
    // new instance.
    EXPECT_EQ(LaunchRoster::SendActivate(LaunchRoster::SocketPath(kSignature)), B_OK);
    EXPECT_TRUE(activations.WaitFor(1));
}

TEST(LaunchRoster, OnlyTheExactRequestActivates) {
    Activations activations;
    LaunchRoster first(kSignature);
    ASSERT_EQ(first.Register([&] { activations.Add(); }), B_OK);
    // A silent peer, a wrong word and an over-long one are dropped; the listener goes on.
    SendRaw("");
    SendRaw("activat");
    SendRaw("activate now");
    SendRaw("hello!!!");
    SendRaw(LaunchRoster::kActivateRequest);
    EXPECT_TRUE(activations.WaitFor(1));
    SendRaw(LaunchRoster::kActivateRequest);
    EXPECT_TRUE(activations.WaitFor(2));
    // Two of the six peers send the exact request. WaitFor(2) would also accept 3, so this exact
    // count is what catches an activation by one of the other four.
    EXPECT_EQ(activations.Count(), 2);
}

// Without a usable runtime directory the user's private one below /tmp takes its place, so two
// starts still find each other.
TEST(LaunchRoster, WithoutARuntimeDirectoryThePrivateOneBelowTmpServes) {
    // The variable must be set on entry, since a std::string cannot be built from null. The value
    // is copied because setenv may invalidate what getenv returned.
    std::string saved = getenv("XDG_RUNTIME_DIR");
    const std::string fallback = "/tmp/runtime-" + std::to_string(geteuid());
    // A signature of this process's own: the directory is shared with every run of the user's.
    const std::string signature = std::string(kSignature) + "-" + std::to_string(getpid());
    for (const char* value : {"", "relative/dir", "/nonexistent/runtime"}) {
        setenv("XDG_RUNTIME_DIR", value, 1);
        // rfind with position 0 is a prefix test: it gives 0 only if the path starts with the
        // fallback directory, and npos otherwise.
        EXPECT_EQ(LaunchRoster::LockPath(signature.c_str()).rfind(fallback + "/", 0), 0u) << value;
        // Both rosters end with the round, so the same signature is free again for the next value.
        LaunchRoster first(signature.c_str());
        ASSERT_EQ(first.Register([] {}), B_OK) << value;
        LaunchRoster second(signature.c_str());
        EXPECT_EQ(second.Register([] {}), B_ALREADY_RUNNING) << value;
    }
    // Put back before the ASSERT below, which could leave the test early with the variable changed
    // for later tests.
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    struct stat info;
    // lstat describes the entry itself, so a symbolic link at this path would not pass for the
    // directory it points to.
    ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
}

TEST(LaunchRoster, APrivateDirectoryThatIsNotTheUsersAloneIsRefused) {
    const std::string parent = TestDirectories::Current().Root() + "/private-parents";
    const std::string name = "/runtime-" + std::to_string(geteuid());
    // Each makes what lies at path before the call; false when it cannot be made here.
    const struct {
        const char* what;
        std::function<bool(const std::string& path)> make;
        status_t status;
    } cases[] = {
        {"missing", [](const std::string&) { return true; }, B_OK},
        {"mode 0700", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }, B_OK},
        {"open to the group",
         [](const std::string& path) {
             // The umask may strip bits from the mode given to mkdir (077 turns 0750 into 0700),
             // so chmod sets the group bits explicitly.
             return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0750) == 0;
         },
         B_NOT_ALLOWED},
        {"a file",
         [](const std::string& path) {
             int fd = creat(path.c_str(), 0600);
             return fd >= 0 && close(fd) == 0;
         },
         B_NOT_ALLOWED},
        {"a symbolic link to a private directory",
         [](const std::string& path) {
             // The target would pass by itself, being mode 0700 and the user's own, so the refusal
             // can only come from the link.
             return mkdir((path + "-target").c_str(), 0700) == 0 &&
                    symlink((path + "-target").c_str(), path.c_str()) == 0;
         },
         B_NOT_ALLOWED},
        // Only root can give a directory away.
        {"another user's",
         [](const std::string& path) {
             return mkdir(path.c_str(), 0700) == 0 &&
                    chown(path.c_str(), geteuid() + 1, getegid()) == 0;
         },
         B_NOT_ALLOWED},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each case gets a parent of its own, numbered from 0, so nothing made for one case is
        // found by the next.
        const std::string base = parent + "/" + std::to_string(index++);
        std::filesystem::create_directories(base);
        // A case that cannot be set up, such as the chown without root, is passed over without a
        // failure.
        if (!c.make(base + name)) continue;
        std::string found;
        EXPECT_EQ(LaunchRoster::PrivateDirectory(base, &found), c.status) << c.what;
        if (c.status != B_OK) {
            EXPECT_TRUE(found.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(found, base + name);
        struct stat info;
        ASSERT_EQ(lstat(found.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
    }
}

namespace {

// Starts a second instance from ReadyToRun and quits once told to come forward.
class RelaunchedApp : public BApplication {
public:
    RelaunchedApp() : BApplication(kSignature, B_SINGLE_LAUNCH) {}

    // Starts as B_OK, which the test does not expect, so a Register that never ran would show.
    std::atomic<status_t> secondStatus = B_OK;
    std::thread starter;

    void ReadyToRun() override {
        // A thread of its own lets ReadyToRun return, leaving the message loop free to receive the
        // relaunch message.
        starter = std::thread([this] {
            // What a second process's application object does first.
            LaunchRoster other(kSignature);
            secondStatus = other.Register([] {});
        });
    }
    void MessageReceived(BMessage* message) override {
        // Nothing else in this class posts a quit, so Run returns in the test because this message
        // arrived.
        if (message->what == B_SILENT_RELAUNCH)
            PostMessage(B_QUIT_REQUESTED);
        else
            BApplication::MessageReceived(message);
    }
};

}  // namespace

TEST(LaunchRoster, ASingleLaunchApplicationIsToldOfTheSecondStart) {
    RelaunchedApp app;
    EXPECT_GT(app.Run(), 0);
    // The quit can overtake the end of Register, so the status is read only after the join. A
    // std::thread still joinable when destroyed would also end the process.
    app.starter.join();
    EXPECT_EQ(app.secondStatus, B_ALREADY_RUNNING);
    app_info info;
    ASSERT_EQ(app.GetAppInfo(&info), B_OK);
    EXPECT_EQ(info.flags, uint32(B_SINGLE_LAUNCH));
}

TEST(LaunchRoster, AnApplicationStartedWhileAnotherRunsNeverRuns) {
    LaunchRoster running(kSignature);
    Activations activations;
    ASSERT_EQ(running.Register([&] { activations.Add(); }), B_OK);
    status_t error = B_OK;
    BApplication second(kSignature, B_SINGLE_LAUNCH, &error);
    EXPECT_EQ(error, B_ALREADY_RUNNING);
    EXPECT_EQ(be_app, nullptr);
    EXPECT_LT(second.Run(), 0);
    // Constructing the refused application is enough to activate the running one.
    EXPECT_TRUE(activations.WaitFor(1));

    // Multiple launch makes no check.
    BApplication free(kSignature, B_MULTIPLE_LAUNCH, &error);
    // error still held B_ALREADY_RUNNING, so this passes only if the constructor wrote B_OK.
    EXPECT_EQ(error, B_OK);
}
