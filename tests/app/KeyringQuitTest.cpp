// The application against keyrings that fail, each on a session bus of the test's own: one that
// answers the first question and then nothing, as a keyring stuck behind a prompt, and none at
// all. GLib keeps one session bus per process, so each test sets its bus before the first
// credential call and runs in a process of its own, as ctest runs them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTest>
#include <string>

#include "AppHarness.h"
#include "BAlert.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BTextControl.h"
#include "BusAutolaunch.h"
#include "DLLoginWindow.h"
#include "DLWriter.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "JournalTestServer.h"
#include "MessageCodes.h"
#include "PrivateBus.h"
#include "SecretServiceDoubles.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"
#include "TestDirectories.h"
#include "ViewWidget.h"

namespace {

// A keyring double on a session bus of the test's own, in a folder of the test's directory,
// which the process takes as its session bus from now on.
struct KeyringOnItsBus {
    KeyringOnItsBus(const char* folder, SecretServiceDouble::Manner manner)
        : bus(TestDirectories::Current().Root() + "/" + folder), keyring(bus.Address(), manner) {
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    }
    PrivateBus bus;
    SecretServiceDouble keyring;
};

class KeyringQuitTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(server.Start(), B_OK); }

    void Start() {
        AppHarness::FreshConfigDirectory();
        harness.Start();
        app = harness.App();
        harness.UseServer(server.Port());
    }

    // Logs on as the "Log On" button does, with "Remember Password" as given, and waits until
    // the writer is shown.
    void LogOn(bool remember) {
        {
            DLLoginWindow* login = app->LoginWindow();
            BAutolock lock(login);
            login->UsernameField()->SetText("demo");
            login->PasswordField()->SetText("demo");
            login->RememberPasswordBox()->SetValue(remember ? B_CONTROL_ON : B_CONTROL_OFF);
        }
        harness.Post(kMsgLogOn);
        ASSERT_TRUE(WaitUntil([&] { return !app->WriterWindow()->IsHidden(); }));
    }

    BAlert* ShownAlert() {
        for (int32 i = 0; i < app->CountWindows(); i++)
            if (auto* alert = dynamic_cast<BAlert*>(app->WindowAt(i)); alert && !alert->IsHidden())
                return alert;
        return nullptr;
    }

    JournalTestServer server;
    AppHarness harness;
    TestApplication* app = nullptr;
};

// With "Remember Password" on, the log-on stores the password and the keyring never finishes;
// the quit ends that call at once and tells nothing. With the box off, the quit's removal is
// given up within its bound. Either way the run ends long before the keyring's prompt time-out.
TEST_F(KeyringQuitTest, QuittingNeverWaitsForAKeyringThatStopsAnswering) {
    KeyringOnItsBus stuck("stuck-keyring",
                          SecretServiceDouble::Manner::kAnswersOnlyTheFirstQuestion);
    ASSERT_TRUE(stuck.bus.Running()) << "dbus-daemon did not start";
    ASSERT_TRUE(stuck.keyring.Owned());
    SecretServiceDouble& keyring = stuck.keyring;

    for (bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "Remember Password on" : "Remember Password off");
        const int unanswered = keyring.Unanswered();
        Start();
        LogOn(remember);
        // The store waits in the keyring.
        if (remember) {
            ASSERT_TRUE(WaitUntil([&] { return keyring.Unanswered() > unanswered; }));
        }
        harness.Post(B_QUIT_REQUESTED);
        ASSERT_TRUE(harness.WaitForEnd());
        harness.Quit();
        EXPECT_GT(keyring.Unanswered(), unanswered) << "the keyring was asked";
    }
}

// A quit request that comes while the quit sequence removes the password (a second Ctrl+Q, a
// signal, or the first request's own cancel, which runs on the posting thread once the request
// is queued) leaves that removal alone: with the box off, the password goes.
TEST_F(KeyringQuitTest, AQuitRequestDuringTheQuitsRemovalLetsItFinish) {
    KeyringOnItsBus slow("slow-keyring", SecretServiceDouble::Manner::kHoldsTheSearchForOneItem);
    ASSERT_TRUE(slow.bus.Running()) << "dbus-daemon did not start";
    ASSERT_TRUE(slow.keyring.Owned());
    SecretServiceDouble& keyring = slow.keyring;

    Start();
    LogOn(false);
    harness.Post(B_QUIT_REQUESTED);
    ASSERT_TRUE(WaitUntil([&] { return keyring.SearchHeld(); })) << "the quit asked no keyring";
    harness.Post(B_QUIT_REQUESTED);
    // Had the request's cancel reached the removal, the quit would now end without it.
    EXPECT_FALSE(harness.WaitForEnd(std::chrono::milliseconds(200)));
    keyring.ReleaseSearch();
    ASSERT_TRUE(harness.WaitForEnd());
    harness.Quit();
    EXPECT_EQ(keyring.Deleted(), 1);
}

// A remembered password is looked up at start-up with no window locked: while the keyring holds
// the look-up, another thread still takes the login window's lock, and the quit ends the wait.
TEST_F(KeyringQuitTest, TheLoginWindowStaysFreeWhileTheKeyringIsAsked) {
    KeyringOnItsBus slow("slow-keyring", SecretServiceDouble::Manner::kHoldsTheSearchForOneItem);
    ASSERT_TRUE(slow.bus.Running()) << "dbus-daemon did not start";
    ASSERT_TRUE(slow.keyring.Owned());
    AppHarness::FreshConfigDirectory();
    {
        SettingsFile store("Settings", "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
        ASSERT_EQ(store.InitCheck(), B_OK);
        store.AddString(SettingsKeys::kUsername, "demo");
        store.AddBool("save_password", true);
        store.AddString("password", "");
        ASSERT_EQ(store.Save(), B_OK);
    }

    harness.Launch();
    // The look-up's first call that needs an answer (its session, then its search) waits.
    ASSERT_TRUE(WaitUntil([&] {
        return slow.keyring.Unanswered() > 0 || slow.keyring.SearchHeld();
    })) << "no look-up was made";
    // Found through the window list, whose mutex orders this read after the windows were made;
    // the application's own getter would read what its thread wrote without that order.
    DLLoginWindow* login = nullptr;
    for (int32 i = 0; login == nullptr && i < harness.App()->CountWindows(); i++)
        login = dynamic_cast<DLLoginWindow*>(harness.App()->WindowAt(i));
    ASSERT_NE(login, nullptr);
    // A bound for the failure only: with the lock held across the look-up, it never comes.
    ASSERT_EQ(login->LockWithTimeout(10'000'000), B_OK);
    login->Unlock();

    harness.Post(B_QUIT_REQUESTED);
    ASSERT_TRUE(harness.WaitForEnd());
    harness.Quit();
}

// Without a session bus (the address the program sets when it finds none), the first password
// to remember is told to be impossible, once per run.
TEST_F(KeyringQuitTest, WithoutASessionBusTheMissingKeyringIsToldOnce) {
    setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBusAddress, 1);
    Start();
    for (int attempt = 0; attempt < 2; attempt++) {
        SCOPED_TRACE(attempt);
        LogOn(true);
        if (attempt == 0) {
            BAlert* alert = nullptr;
            ASSERT_TRUE(WaitUntil([&] { return (alert = ShownAlert()) != nullptr; }));
            EXPECT_EQ(alert->Text(),
                      std::string("The password could not be remembered: no keyring is "
                                  "available."));
            EXPECT_EQ(alert->Type(), B_STOP_ALERT);
            GuiThread::Call([widget = alert->ButtonAt(0)->_Widget()] {
                QTest::mouseClick(widget->Content(), Qt::LeftButton);
            });
        }
        // The log-on is over once the application thread takes the next message.
        harness.OnAppThread([] {});
        EXPECT_EQ(ShownAlert(), nullptr);
        harness.Post(kMsgLogOff);
        ASSERT_TRUE(WaitUntil([&] { return !app->LoginWindow()->IsHidden(); }));
    }
}

}  // namespace
