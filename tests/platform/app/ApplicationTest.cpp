/*
 * Checks the life of a BApplication from construction through Run to the end of its loop, with
 * small subclasses that record what their hooks see. The hooks run on the application thread while
 * Run blocks the caller, so the tests set their expectations up before Run and read the recorded
 * fields after it returns. The application object also claims the process-wide be_app and
 * be_app_messenger, which is why each test keeps its application in its own scope. The last test
 * swaps in a substitute main-thread loop and has to take it out again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BApplication.h"
#include "Latch.h"
#include "OS.h"

namespace {

constexpr char kSignature[] = "application/x-ZVK.Quillbeam-Client";
constexpr uint32 kMsgEarly = FourCC("erly");
constexpr uint32 kMsgCheck = FourCC("chck");

// Records, in the application thread, what it saw and when.
class TestApp : public BApplication {
public:
    explicit TestApp(status_t* error = nullptr) : BApplication(kSignature, error) {}

    // Filled on the application thread without a lock. The tests read it only after Run has
    // returned, when that thread has been joined.
    std::vector<std::string> events;
    thread_id readyThread = -1;
    bool launchingInReady = false;
    bool messengerValidInReady = false;
    bool signatureMessengerValid = false;
    int32 quitRequests = 0;
    // How many quit requests to turn down before agreeing; it has to be set before Run starts the
    // application thread.
    int32 refusals = 0;

    void ReadyToRun() override {
        events.push_back("ReadyToRun");
        readyThread = find_thread(nullptr);
        launchingInReady = IsLaunching();
        messengerValidInReady = be_app_messenger.IsValid();
        BMessenger bySignature(kSignature);
        signatureMessengerValid = bySignature.IsValid() && bySignature == be_app_messenger;
        // Goes to the back of the queue, so messages posted before Run are handled before the quit
        // that this one leads to.
        PostMessage(kMsgCheck);
    }
    void AboutRequested() override { events.push_back("AboutRequested"); }
    bool QuitRequested() override {
        events.push_back("QuitRequested");
        // The count goes up before the comparison: with refusals at 2, the calls compare 1, 2 and
        // 3 with 2, and only the third agrees to quit.
        const bool quit = ++quitRequests > refusals;
        // Still running after a refusal: ask again through the queue.
        if (!quit) PostMessage(kMsgCheck);
        return quit;
    }
    void MessageReceived(BMessage* message) override {
        switch (message->what) {
            case kMsgEarly:
                // The two texts differ so that the expected event list also proves launching was
                // over when this message was dispatched.
                events.push_back(IsLaunching() ? "early, launching" : "early");
                break;
            case kMsgCheck:
                PostMessage(B_QUIT_REQUESTED);
                break;
            default:
                BApplication::MessageReceived(message);
                break;
        }
    }
};

}  // namespace

TEST(Application, RunDeliversReadyToRunFirstAndReturnsWhenItQuits) {
    status_t error = B_ERROR;
    TestApp app(&error);
    ASSERT_EQ(error, B_OK);
    EXPECT_EQ(be_app, &app);
    EXPECT_TRUE(app.IsLaunching());
    EXPECT_FALSE(be_app_messenger.IsValid()) << "valid only while Run runs";
    EXPECT_FALSE(BMessenger(kSignature).IsValid());
    // Posting before Run is allowed: both messages wait in the queue and are handled once
    // ReadyToRun has returned.
    ASSERT_EQ(app.PostMessage(kMsgEarly), B_OK);
    ASSERT_EQ(app.PostMessage(B_ABOUT_REQUESTED), B_OK);

    thread_id thread = app.Run();

    EXPECT_GT(thread, 0);
    EXPECT_EQ(app.readyThread, thread);
    EXPECT_NE(thread, find_thread(nullptr)) << "the application runs on a thread of its own";
    EXPECT_EQ(app.events,
              (std::vector<std::string>{"ReadyToRun", "early", "AboutRequested", "QuitRequested"}));
    EXPECT_TRUE(app.launchingInReady);
    EXPECT_FALSE(app.IsLaunching());
    EXPECT_TRUE(app.messengerValidInReady);
    EXPECT_TRUE(app.signatureMessengerValid);
    EXPECT_FALSE(be_app_messenger.IsValid()) << "invalid once the application has quit";
    // The stale messenger reports an error at once instead of waiting for an application that has
    // gone.
    EXPECT_EQ(be_app_messenger.SendMessage(B_QUIT_REQUESTED), B_BAD_PORT_ID);

    app_info info;
    ASSERT_EQ(app.GetAppInfo(&info), B_OK);
    EXPECT_STREQ(info.signature, kSignature);
    EXPECT_EQ(info.thread, thread);
    EXPECT_EQ(info.team, getpid());
    EXPECT_EQ(info.flags, uint32(B_SINGLE_LAUNCH));
    char name[B_OS_NAME_LENGTH];
    ASSERT_EQ(get_thread_name(thread, name, sizeof(name)), B_BAD_THREAD_ID) << "joined by Run";
}

TEST(Application, QuitRequestedFalseKeepsItRunning) {
    TestApp app;
    app.refusals = 2;
    app.Run();
    EXPECT_EQ(app.quitRequests, 3);
    EXPECT_EQ(app.events, (std::vector<std::string>{"ReadyToRun", "QuitRequested", "QuitRequested",
                                                    "QuitRequested"}));
}

namespace {

// Holds its thread in ReadyToRun until released.
class BusyApp : public BApplication {
public:
    BusyApp() : BApplication(kSignature) {}
    // Opened by the application thread once it is inside ReadyToRun, so another thread knows that
    // the queue is not being served.
    Latch busy;
    Latch released;
    std::atomic<int> quitRequests{0};
    void ReadyToRun() override {
        busy.Open();
        released.Wait();
    }
    bool QuitRequested() override {
        quitRequests++;
        return true;
    }
};

}  // namespace

// A quit request waits behind whatever the application thread is doing; the hook runs at once,
// on the thread that posts it, and can cut that work short.
TEST(Application, TheQuitRequestHookRunsOnThePostingThreadWhileTheApplicationIsBusy) {
    BusyApp app;
    std::atomic<int> hooks{0};
    std::atomic<thread_id> hookThread{-1};
    app.SetQuitRequestHook([&] {
        hookThread = find_thread(nullptr);
        hooks++;
        // This is the only thing that lets ReadyToRun return; if the hook waited its turn in the
        // queue, Run would never end.
        app.released.Open();
    });
    // Run occupies the test's own thread, so the posting has to come from another one.
    std::thread poster([&] {
        app.busy.Wait();
        EXPECT_EQ(app.PostMessage(kMsgEarly), B_OK);
        EXPECT_EQ(hooks.load(), 0) << "only quit requests run it";
        EXPECT_EQ(BMessenger(&app).SendMessage(B_QUIT_REQUESTED), B_OK);
        EXPECT_EQ(hooks.load(), 1) << "before the send returned";
        EXPECT_EQ(hookThread.load(), find_thread(nullptr));
    });
    app.Run();
    // The poster uses app and both counters by reference, so it has to finish before they are read
    // or destroyed.
    poster.join();
    // The hook does not replace the request: QuitRequested still gets it once, after ReadyToRun
    // lets go.
    EXPECT_EQ(app.quitRequests.load(), 1);
    EXPECT_EQ(hooks.load(), 1);
    // Once the loop has ended, a request is refused and the hook stays quiet.
    EXPECT_NE(app.PostMessage(B_QUIT_REQUESTED), B_OK);
    EXPECT_EQ(hooks.load(), 1);
}

TEST(Application, ASecondApplicationOrABadSignatureNeverRuns) {
    struct Case {
        const char* signature;
        status_t expected;
    } cases[] = {
        {nullptr, B_BAD_VALUE},
        {"text/plain", B_BAD_VALUE},
        {"application/", B_BAD_VALUE},
    };
    for (const Case& c : cases) {
        // Starts as B_OK so that the expected error can only come from the constructor.
        status_t error = B_OK;
        BApplication app(c.signature, &error);
        EXPECT_EQ(error, c.expected) << (c.signature ? c.signature : "null");
        EXPECT_EQ(be_app, nullptr);
        EXPECT_LT(app.Run(), 0);
    }
    // Constructing the first application is enough to hold be_app; it never has to run for the
    // second to be refused.
    TestApp first;
    status_t error = B_OK;
    BApplication second("application/x-other", &error);
    EXPECT_EQ(error, B_ALREADY_RUNNING);
    EXPECT_EQ(be_app, &first);
    EXPECT_LT(second.Run(), 0);
}

namespace {

// Stands in for the GUI toolkit's loop: records which thread runs it and which quits it.
class RecordingLoop : public MainThreadLoop {
public:
    // Guards the static results and fQuitting. The results are static because the factory gives
    // the loop object away, leaving the test no pointer to ask.
    static inline std::mutex mutex;
    static inline thread_id runThread = -1, quitThread = -1;
    static inline bool quitBeforeRunReturned = false;

    void Run() override {
        std::unique_lock lock(mutex);
        runThread = find_thread(nullptr);
        // The predicate covers a Quit that comes before this wait as well as spurious wakeups.
        fQuit.wait(lock, [this] { return fQuitting; });
        quitBeforeRunReturned = true;
    }
    void Quit() override {
        std::lock_guard lock(mutex);
        quitThread = find_thread(nullptr);
        fQuitting = true;
        // Notifying under the lock keeps Run from returning while fQuit is still in use here.
        fQuit.notify_all();
    }

private:
    std::condition_variable fQuit;
    bool fQuitting = false;
};

}  // namespace

TEST(Application, TheMainThreadRunsTheInstalledLoopUntilTheApplicationQuits) {
    BApplication::SetMainThreadLoopFactory(
        []() -> std::unique_ptr<MainThreadLoop> { return std::make_unique<RecordingLoop>(); });
    {
        TestApp app;
        thread_id thread = app.Run();
        std::lock_guard lock(RecordingLoop::mutex);
        EXPECT_EQ(RecordingLoop::runThread, find_thread(nullptr));
        EXPECT_EQ(RecordingLoop::quitThread, thread);
        EXPECT_TRUE(RecordingLoop::quitBeforeRunReturned);
    }
    // The factory is static state of BApplication, so leaving it installed would affect later
    // tests in the process.
    BApplication::SetMainThreadLoopFactory(nullptr);
}
