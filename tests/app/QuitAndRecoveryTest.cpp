// Nothing lost, nothing stuck: the application with real widgets on the offscreen platform, the
// journal test server over real sockets and real settings files. Quitting and the ending signals
// cut exchanges short and still save; a settings file that cannot be read survives and is told
// once; a save that fails is told once; exchanges on other threads run while the Settings window
// is used.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppHarness.h"
#include "BAlert.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BTextControl.h"
#include "CommandBlockManager.h"
#include "DLLoginWindow.h"
#include "DLSettings.h"
#include "DLSettingsViewNetwork.h"
#include "FileBytes.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "JournalTestServer.h"
#include "MessageCodes.h"
#include "NetTestSupport.h"
#include "OS.h"
#include "PermissionsBind.h"
#include "SettingsFile.h"
#include "SettingsStartup.h"
#include "TestDirectories.h"
#include "TestNameServer.h"
#include "ThreadNames.h"
#include "TypeConstants.h"
#include "ViewWidget.h"

namespace {

using Behaviour = JournalTestServer::Behaviour;

class QuitAndRecoveryTest : public testing::Test {
protected:
    void SetUp() override {
        AppHarness::FreshConfigDirectory();
        ASSERT_EQ(server.Start(), B_OK);
    }

    // Starts the application pointed at the test server, with the "Wait " field at seconds.
    void Start(const char* wait = "10") {
        harness.Start();
        app = harness.App();
        harness.UseServer(server.Port());
        BAutolock lock(app->SettingsWindow());
        app->SettingsWindow()->NetworkView()->WaitField()->SetText(wait);
    }

    void TypeLogOn(const char* user, const char* password) {
        DLLoginWindow* login = app->LoginWindow();
        BAutolock lock(login);
        login->UsernameField()->SetText(user);
        login->PasswordField()->SetText(password);
    }

    // A key that reaches the file only when the settings are saved.
    void MarkUnsavedSettings() {
        harness.OnAppThread([&] {
            BAutolock lock(app->SettingsWindow());
            app->SettingsWindow()->Settings()->AddBool("test_marker", true);
        });
    }

    // The stop alert shown now, if any.
    BAlert* ShownAlert() {
        for (int32 i = 0; i < app->CountWindows(); i++)
            if (auto* alert = dynamic_cast<BAlert*>(app->WindowAt(i)); alert && !alert->IsHidden())
                return alert;
        return nullptr;
    }

    // Waits for the one stop alert, checks it and its text, and presses "OK" when asked to.
    void ExpectAlert(const std::string& text, bool dismiss) {
        BAlert* alert = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (alert = ShownAlert()) != nullptr; })) << text;
        EXPECT_STREQ(alert->Name(), "");
        EXPECT_STREQ(alert->Title(), "Quillbeam");
        EXPECT_EQ(alert->Text(), text);
        EXPECT_EQ(alert->Type(), B_STOP_ALERT);
        ASSERT_EQ(alert->CountButtons(), 1);
        EXPECT_STREQ(alert->ButtonAt(0)->Label(), "OK");
        if (dismiss) {
            GuiThread::Call([widget = alert->ButtonAt(0)->_Widget()] {
                QTest::mouseClick(widget->Content(), Qt::LeftButton);
            });
            ASSERT_TRUE(WaitUntil([&] { return ShownAlert() == nullptr; }));
        }
    }

    static BMessage SettingsOnDisk() {
        SettingsFile store(nullptr, "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
        EXPECT_EQ(store.Load(), B_OK);
        return store;
    }

    JournalTestServer server;
    AppHarness harness;
    TestApplication* app = nullptr;
};

// The exchange on the application thread and one on a worker both wait for a server that never
// answers, with an hour to wait. The quit ends both at once: neither shows an alert (one would
// hold up its thread until dismissed, so the run could not end) and neither gives a reply.
TEST_F(QuitAndRecoveryTest, QuittingDuringASilentExchangeEndsAtOnceWithoutAnAlert) {
    server.SetDefaultBehaviour(Behaviour::kSilence);
    Start("3600");
    MarkUnsavedSettings();
    TypeLogOn("demo", "demo");
    auto worker = std::async(std::launch::async, [&] {
        CommandBlockManager block;
        block.SetValue("mode", "getfriends", false);
        return std::unique_ptr<char[]>(app->SendCommand(&block));
    });
    harness.Post(kMsgLogOn);
    ASSERT_TRUE(WaitUntil([&] { return server.ConnectionsAccepted() == 2; }));

    harness.Post(B_QUIT_REQUESTED);
    ASSERT_TRUE(harness.WaitForEnd());
    ASSERT_EQ(worker.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_EQ(worker.get(), nullptr);
    harness.Quit();
    EXPECT_TRUE(SettingsOnDisk().HasBool("test_marker")) << "the quit sequence saved";
}

// The trust store as a named pipe: the first secure exchange reads it when it makes its TLS
// context, and stays there, where the quit's cancel does not reach, until the pipe is let go.
class TrustStorePipe {
public:
    TrustStorePipe() : fPath(TestDirectories::Current().Root() + "/trust-store.pem") {
        EXPECT_EQ(mkfifo(fPath.c_str(), 0600), 0);
        setenv("SSL_CERT_FILE", fPath.c_str(), 1);
    }
    ~TrustStorePipe() {
        Release();
        unsetenv("SSL_CERT_FILE");
    }
    // Waits until a thread has opened the pipe to read; it then waits for the trust store's text.
    bool WaitForReader() {
        return WaitUntil([this] {
            fWriter = open(fPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fWriter >= 0;
        });
    }
    // An empty trust store arrives: the reader goes on.
    void Release() {
        if (fWriter >= 0) close(fWriter);
        fWriter = -1;
    }

private:
    std::string fPath;
    int fWriter = -1;
};

bool FillsRunning() {
    for (const char* name :
         {"wait_filllist", "DLViewFriends::FillList", "DLViewFriendsOf::FillList"})
        if (find_thread(name) >= 0) return true;
    return false;
}

// The Account Manager's fills, on a secure server that never answers, are held in reading the
// trust store when the user quits. The quit does not wait for them for ever: the application is
// gone while they are held. Let go, they end their exchanges on what they share with the
// application's remains, never on freed memory (which AddressSanitizer would report), and show
// no alert.
TEST_F(QuitAndRecoveryTest, WorkersHeldPastTheQuitNeverMeetTheGoneApplication) {
    Listener silent;
    TrustStorePipe trustStore;
    Start();
    harness.OnAppThread([&] {
        BAutolock lock(app->SettingsWindow());
        SettingsFile* store = app->SettingsWindow()->Settings();
        store->RemoveName(DLSettings::kServerHostKey);
        store->AddString(DLSettings::kServerHostKey, "127.0.0.1:" + std::to_string(silent.Port()));
        store->RemoveName(DLSettings::kServerSecureKey);
        store->AddBool(DLSettings::kServerSecureKey, true);
    });
    harness.Post(kMsgShowAccountManager);
    ASSERT_TRUE(trustStore.WaitForReader());

    harness.Quit();
    EXPECT_TRUE(FillsRunning()) << "the fills were to be held past the quit";
    trustStore.Release();
    EXPECT_TRUE(WaitUntil([] { return !FillsRunning(); }));
}

// The log-on and the Account Manager's fills wait for the server's name, which the resolver's
// server never answers (the resolver would wait minutes). The quit ends the application thread's
// lookup and the workers' at once: no alert, and the fills end instead of being held past the
// end. The lookups' own threads wait on until the name is answered, then free what they hold.
TEST_F(QuitAndRecoveryTest, QuittingDuringAHostNameLookupEndsAtOnceWithoutAnAlert) {
    using Answer = TestNameServer::Answer;
    const char* const hanging = "hangs.quillbeam.test";
    TestNameServer names;
    if (!names.WhyNotRunning().empty()) GTEST_SKIP() << names.WhyNotRunning();
    names.SetAnswer(hanging, Answer::kSilence);
    Start();
    MarkUnsavedSettings();
    harness.OnAppThread([&] {
        BAutolock lock(app->SettingsWindow());
        SettingsFile* store = app->SettingsWindow()->Settings();
        store->RemoveName(DLSettings::kServerHostKey);
        store->AddString(DLSettings::kServerHostKey, hanging);
    });
    TypeLogOn("demo", "demo");
    harness.Post(kMsgShowAccountManager);
    harness.Post(kMsgLogOn);
    ASSERT_TRUE(names.WaitForQueries(hanging));
    // The log-on's and the two fills'.
    ASSERT_TRUE(WaitUntil([] { return CountThreadsNamed("host lookup") == 3; }));
    ASSERT_TRUE(FillsRunning());

    harness.Post(B_QUIT_REQUESTED);
    const bool ended = harness.WaitForEnd();
    if (!ended) names.SetAnswer(hanging, Answer::kNoSuchName);
    ASSERT_TRUE(ended);
    harness.Quit();
    // Well short of the resolver's first try (30 s), which it would repeat five times.
    EXPECT_TRUE(WaitUntil([] { return !FillsRunning(); }));
    EXPECT_TRUE(SettingsOnDisk().HasBool("test_marker")) << "the quit sequence saved";
    names.SetAnswer(hanging, Answer::kNoSuchName);
    EXPECT_TRUE(WaitForNoThreadNamed("host lookup"));
}

// SIGTERM, as a desktop session that ends sends it, runs the quit sequence: the settings and
// the window places are saved, while idle and in the middle of a log-on alike.
TEST_F(QuitAndRecoveryTest, SigtermRunsTheQuitSequenceIdleOrDuringALogOn) {
    for (bool duringLogOn : {false, true}) {
        SCOPED_TRACE(duringLogOn ? "during a log-on" : "idle");
        AppHarness::FreshConfigDirectory();
        server.SetDefaultBehaviour(duringLogOn ? Behaviour::kSilence : Behaviour::kNormal);
        const size_t accepted = server.ConnectionsAccepted();
        Start("3600");
        MarkUnsavedSettings();
        app->LoginWindow()->MoveTo(BPoint(321, 123));
        if (duringLogOn) {
            TypeLogOn("demo", "demo");
            harness.Post(kMsgLogOn);
            ASSERT_TRUE(WaitUntil([&] { return server.ConnectionsAccepted() == accepted + 1; }));
        }
        kill(getpid(), SIGTERM);
        ASSERT_TRUE(harness.WaitForEnd());
        harness.Quit();
        BMessage saved = SettingsOnDisk();
        EXPECT_TRUE(saved.HasBool("test_marker"));
        BPoint origin;
        EXPECT_EQ(saved.FindPoint("login_window_origin", &origin), B_OK);
        EXPECT_EQ(origin, BPoint(321, 123));
    }
}

// A damaged file is kept aside and one that cannot be read is left alone; either way the user is
// told once, after start-up, without the alert holding anything up, and the quit neither writes
// over the file nor tells more.
TEST_F(QuitAndRecoveryTest, AnUnreadableSettingsFileIsToldOnceAndSurvivesTheRun) {
    for (bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "a directory in its place");
        AppHarness::FreshConfigDirectory();
        const std::string settings = AppHarness::SettingsPath();
        std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
        std::string original;
        if (damaged) {
            SettingsFile earlier(nullptr, "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
            earlier.AddString("username", "dora");
            ASSERT_EQ(earlier.Flatten(&original), B_OK);
            // Cut short by one byte.
            original.pop_back();
            std::ofstream(settings, std::ios::binary) << original;
        } else {
            std::filesystem::create_directories(settings + "/inside");
        }

        Start();
        std::string told;
        harness.OnAppThread([&] {
            BAutolock lock(app->SettingsWindow());
            told = app->SettingsWindow()->Startup().AlertText();
        });
        ASSERT_FALSE(told.empty());
        ExpectAlert(told, false);
        EXPECT_FALSE(app->LoginWindow()->IsHidden()) << "the program goes on meanwhile";
        // The quit closes the alert along with every window.
        harness.Post(B_QUIT_REQUESTED);
        ASSERT_TRUE(harness.WaitForEnd());
        harness.Quit();

        if (damaged) {
            EXPECT_TRUE(FileBytes(settings + SettingsStartup::kDamagedSuffix) == original);
            // The defaults, saved at quit into a new file.
            BMessage fresh = SettingsOnDisk();
            const char* user = nullptr;
            EXPECT_EQ(fresh.FindString("username", &user), B_OK);
            EXPECT_STREQ(user, "");
            EXPECT_TRUE(fresh.HasData("login_window_origin", B_POINT_TYPE));
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(settings + "/inside"));
            EXPECT_FALSE(std::filesystem::exists(settings + SettingsStartup::kDamagedSuffix));
        }
    }
}

// A read-only settings folder: the log-on's save of the new moods fails and is told, naming the
// file and the reason; the quit's save fails too, is not told again, and the quit completes. The
// file keeps what the first run wrote.
TEST_F(QuitAndRecoveryTest, AFailedSaveIsToldOnceAndTheQuitStillCompletes) {
    const std::string folder =
        std::filesystem::path(AppHarness::SettingsPath()).parent_path().string();
    Start();
    ASSERT_TRUE(std::filesystem::is_regular_file(AppHarness::SettingsPath()));
    if (!PermissionsBind(folder)) GTEST_SKIP() << "file permissions do not bind this process";
    const std::string before = FileBytes(AppHarness::SettingsPath());
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    TypeLogOn("demo", "demo");
    harness.Post(kMsgLogOn);
    ExpectAlert("The settings could not be saved to \"" + AppHarness::SettingsPath() +
                    "\" (Permission denied).",
                true);
    harness.Post(B_QUIT_REQUESTED);
    ASSERT_TRUE(harness.WaitForEnd()) << "a second alert would hold up the quit";
    harness.Quit();
    chmod(folder.c_str(), 0755);
    EXPECT_TRUE(FileBytes(AppHarness::SettingsPath()) == before);
}

// Worker exchanges read the settings and fields with the Settings window locked while the
// window's own thread changes them and another thread holds the window and asks the exchange's
// host for the credentials: the host never waits for the window while it holds its own mutex,
// so none of them waits for another for ever. Run under ThreadSanitizer too.
TEST_F(QuitAndRecoveryTest, WorkerExchangesRunWhileTheSettingsWindowIsUsed) {
    server.SetDefaultBehaviour(Behaviour::kKeepAlive);
    Start();
    DLSettings* settings = app->SettingsWindow();
    settings->Show();
    constexpr int kWorkers = 3;
    constexpr int kAnswersEach = 10;
    std::atomic<bool> stop{false};
    std::atomic<int> busy{0};
    std::vector<std::future<int>> workers;
    for (int i = 0; i < kWorkers; i++) {
        workers.push_back(std::async(std::launch::async, [&] {
            int answered = 0;
            while (!stop) {
                CommandBlockManager block;
                block.SetValue("mode", "getfriends", false);
                std::unique_ptr<char[]> reply(app->SendCommand(&block));
                if (reply != nullptr && ++answered == kAnswersEach) busy++;
            }
            return answered;
        }));
    }
    // The window is used until every worker has had its answers meanwhile.
    for (int round = 0; busy < kWorkers && round < 1000000; round++) {
        BAutolock lock(settings);
        settings->NetworkView()->PortField()->SetText(std::to_string(8000 + round).c_str());
        settings->PostMessage(kMsgProxyPort);
        CommandBlockManager block;
        block.SetValue("mode", "getfriends", false);
        std::unique_ptr<char[]> request(app->FormatCommand(&block));
        EXPECT_NE(request, nullptr);
    }
    stop = true;
    for (auto& worker : workers) {
        ASSERT_EQ(worker.wait_for(std::chrono::minutes(1)), std::future_status::ready);
        EXPECT_GE(worker.get(), kAnswersEach);
    }
    BAutolock lock(settings);
    const char* port = nullptr;
    EXPECT_EQ(settings->Settings()->FindString("proxy_port", &port), B_OK);
}

}  // namespace
