/*
 * Checks that one instance per signature and settings folder holds the registration, and that a
 * further start gets B_ALREADY_RUNNING while the running one has its callback called. The tests
 * hold their rosters as locals, so the scope of a roster decides how long its registration lasts.
 * Callbacks are counted in Activations and waited for, because they need not have run when the
 * refused Register returns. Some tests bypass the second roster and write to the instance's socket
 * directly; the last ones go through BApplication instead of using a roster alone.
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
        std::lock_guard lock(fMutex);
        fCount++;
        fChanged.notify_all();
    }
    // The predicate is tested under the lock before sleeping, so an Add that came earlier is not
    // missed. More activations than asked for also satisfy it, which is why a test that needs the
    // exact number reads Count afterwards. Gives false after a minute.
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

// The folder the roster's files live in: the settings folder of kSignature.
std::string ProfileFolder() { return TestDirectories::Current().Root() + "/config/x/roster-test"; }

// Connects to the instance's socket and sends raw bytes, as a foreign peer would.
void SendRaw(const std::string& bytes) {
    std::string path = LaunchRoster::SocketPath(kSignature);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // A failed ASSERT returns from this helper alone, and the calling test goes on to its own
    // checks.
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The address was zeroed above, so the copied path stays terminated; this holds for paths
    // shorter than sun_path.
    memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    if (!bytes.empty()) {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
    close(fd);
}

}  // namespace

TEST(LaunchRoster, SecondStartActivatesTheFirstAndIsRefused) {
    // Declared before the roster and so destroyed after it: the callback refers to this object for
    // as long as the roster may call it.
    Activations activations;
    LaunchRoster first(kSignature);
    ASSERT_EQ(first.Register([&] { activations.Add(); }), B_OK);
    EXPECT_EQ(LaunchRoster::SocketPath(kSignature),
              ProfileFolder() + "/application_x-roster-test.sock");
    EXPECT_EQ(LaunchRoster::LockPath(kSignature),
              ProfileFolder() + "/application_x-roster-test.lock");

    // Two rounds show that a refused roster, destroyed at the end of the first round, leaves the
    // registration and the socket of the first intact. Round 1 waits for a count of 1, round 2 for
    // a count of 2.
    for (int start = 1; start <= 2; start++) {
        LaunchRoster second(kSignature);
        EXPECT_EQ(second.Register([] { ADD_FAILURE() << "the refused start never listens"; }),
                  B_ALREADY_RUNNING);
        EXPECT_TRUE(activations.WaitFor(start));
    }
}

TEST(LaunchRoster, TheNextInstanceTakesOverOnceTheFirstHasEnded) {
    {
        // The inner scope ends this roster before the next one registers; with both alive the
        // second Register would be refused.
        LaunchRoster first(kSignature);
        ASSERT_EQ(first.Register([] {}), B_OK);
    }
    Activations activations;
    LaunchRoster next(kSignature);
    ASSERT_EQ(next.Register([&] { activations.Add(); }), B_OK);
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
    // WaitFor accepts a higher count, so this comparison is what shows that the four rejected
    // inputs added nothing to the two real requests.
    EXPECT_EQ(activations.Count(), 2);
}

// The instance is one per settings folder: a start from another runtime directory (another
// session) with the same settings is refused and brings the first forward, while one with
// settings of its own runs. A folder deeper than a socket address holds serves as well.
TEST(LaunchRoster, TheLockLivesWithTheSettingsNotTheSession) {
    const std::string root = TestDirectories::Current().Root();
    // Copied into strings because the setenv calls below may invalidate what getenv returned. Both
    // variables must be set, as a std::string cannot be built from a null pointer.
    const std::string savedConfig = getenv("XDG_CONFIG_HOME");
    const std::string savedRuntime = getenv("XDG_RUNTIME_DIR");
    // The 120 letters alone exceed the 108 bytes of sun_path on Linux.
    const std::string deep = root + "/" + std::string(120, 'd') + "/config";
    for (const std::string& config : {savedConfig, deep}) {
        SCOPED_TRACE(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        Activations activations;
        LaunchRoster first(kSignature);
        ASSERT_EQ(first.Register([&] { activations.Add(); }), B_OK);
        struct stat info;
        ASSERT_EQ(stat((config + "/x/roster-test").c_str(), &info), 0);
        // The folder is open to its owner alone, with no group or other bits.
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        for (const char* runtime : {"/other-runtime", "", "/nonexistent/runtime"}) {
            // A value with a leading slash is placed under the test root; the empty one is passed
            // on as it is. Of the two resulting folders just other-runtime is created, so the last
            // round names a runtime directory that does not exist.
            const std::string other = *runtime == '/' ? root + runtime : runtime;
            std::filesystem::create_directories(root + "/other-runtime");
            setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
            LaunchRoster second(kSignature);
            EXPECT_EQ(second.Register([] {}), B_ALREADY_RUNNING) << runtime;
        }
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        // One activation for each of the three refused starts above.
        EXPECT_TRUE(activations.WaitFor(3));

        // The first roster is still registered here, so success can come from nothing but the
        // different settings folder.
        setenv("XDG_CONFIG_HOME", (config + "-elsewhere").c_str(), 1);
        LaunchRoster ownProfile(kSignature);
        EXPECT_EQ(ownProfile.Register([] {}), B_OK);
    }
    // The environment belongs to the whole process, and later tests would otherwise run with the
    // changed folder.
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

namespace {

// Starts a second instance from ReadyToRun and quits once told to come forward.
class RelaunchedApp : public BApplication {
public:
    RelaunchedApp() : BApplication(kSignature, B_SINGLE_LAUNCH) {}

    std::atomic<status_t> secondStatus = B_OK;
    std::thread starter;

    void ReadyToRun() override {
        // Register runs on a thread of its own, leaving the looper free to handle the relaunch
        // message that the refused start causes.
        starter = std::thread([this] {
            // What a second process's application object does first.
            LaunchRoster other(kSignature);
            secondStatus = other.Register([] {});
        });
    }
    void MessageReceived(BMessage* message) override {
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
    // The quit can overtake the end of the thread, so the join has to come before secondStatus is
    // read. Destroying a std::thread that is still joinable would also terminate the process.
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
    // Starts as B_OK, so the refusal expected below must have been written by the constructor.
    status_t error = B_OK;
    BApplication second(kSignature, B_SINGLE_LAUNCH, &error);
    EXPECT_EQ(error, B_ALREADY_RUNNING);
    EXPECT_EQ(be_app, nullptr);
    EXPECT_LT(second.Run(), 0);
    EXPECT_TRUE(activations.WaitFor(1));

    // Multiple launch makes no check.
    BApplication free(kSignature, B_MULTIPLE_LAUNCH, &error);
    // The roster from the top of the test is still registered, so this success does not come from
    // a free signature.
    EXPECT_EQ(error, B_OK);
}
