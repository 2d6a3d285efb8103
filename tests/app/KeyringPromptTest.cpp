// The application against the desktop's real keyring when it must ask the user: the session's
// gnome-keyring with its default collection locked, whose unlock prompt (the desktop's prompter)
// shows on an X server of the test's own and is dismissed there with Escape, as a user would.
// The test runs in a desktop session of its own (scripts/test-session.sh), since it locks the
// keyring.
#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppHarness.h"
#include "BAlert.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BTextControl.h"
#include "DLLoginWindow.h"
#include "DLWriter.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "JournalTestServer.h"
#include "MessageCodes.h"
#include "TestDirectories.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "XvfbDriver.h"

namespace {

// An X server for the prompter alone; the application stays on the offscreen platform.
class PrompterDisplay {
public:
    PrompterDisplay() {
        const std::string file = TestDirectories::Current().Root() + "/display";
        fPid = atoi(xvfb::Run("Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>'" + file +
                              "' >/dev/null 2>&1 & echo $!")
                        .c_str());
        WaitUntil([&] { return std::filesystem::file_size(file) > 0; });
        std::ifstream in(file);
        std::string number;
        in >> number;
        if (!number.empty()) fName = ":" + number;
    }
    ~PrompterDisplay() {
        if (fPid > 0) kill(fPid, SIGTERM);
    }
    const std::string& Name() const { return fName; }

private:
    int fPid = 0;
    std::string fName;
};

}  // namespace

// Logging on with "Remember Password" into a locked keyring asks the user to unlock it; when the
// user dismisses that prompt, the alert says so, not that something failed.
TEST(KeyringPrompt, ADismissedPromptIsToldAsSuch) {
    PrompterDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    // The prompter is started by the bus, with the bus's environment.
    xvfb::Run(
        "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
        "--method org.freedesktop.DBus.UpdateActivationEnvironment \"{'DISPLAY': '" +
        display.Name() + "'}\"");
    xvfb::Run(
        "gdbus call --session --dest org.freedesktop.secrets --object-path "
        "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock "
        "\"[objectpath '/org/freedesktop/secrets/aliases/default']\"");

    JournalTestServer server;
    ASSERT_EQ(server.Start(), B_OK);
    AppHarness::FreshConfigDirectory();
    AppHarness harness;
    harness.Start();
    harness.UseServer(server.Port());
    TestApplication* app = harness.App();
    {
        DLLoginWindow* login = app->LoginWindow();
        BAutolock lock(login);
        login->UsernameField()->SetText("demo");
        login->PasswordField()->SetText("demo");
        login->RememberPasswordBox()->SetValue(B_CONTROL_ON);
    }
    harness.Post(kMsgLogOn);
    ASSERT_TRUE(WaitUntil([&] { return !app->WriterWindow()->IsHidden(); }));

    const std::string prompt =
        xvfb::Run("DISPLAY=" + display.Name() +
                  " timeout 60 xdotool search --sync --onlyvisible --name 'Unlock' | head -n1");
    ASSERT_FALSE(prompt.empty()) << "the keyring showed no prompt";
    // The prompt takes keys only once it is ready for them: Escape until it has gone.
    const std::string x = "DISPLAY=" + display.Name() + " xdotool ";
    ASSERT_TRUE(WaitUntil([&] {
        xvfb::Run(x + "windowfocus --sync " + prompt + " key Escape 2>/dev/null");
        return xvfb::Run(x + "search --onlyvisible --name 'Unlock' 2>/dev/null").empty();
    })) << "the prompt stayed";

    BAlert* alert = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (int32 i = 0; i < app->CountWindows(); i++)
            if (auto* shown = dynamic_cast<BAlert*>(app->WindowAt(i)); shown && !shown->IsHidden())
                alert = shown;
        return alert != nullptr;
    }));
    EXPECT_STREQ(alert->Text(),
                 "The password was not remembered: the keyring prompt was dismissed.");
    std::filesystem::create_directories(QB_SNAPSHOT_DIR);
    EXPECT_EQ(WindowSnapshot::SavePng(
                  alert, (std::string(QB_SNAPSHOT_DIR) + "/prompt-dismissed.png").c_str()),
              B_OK);
    GuiThread::Call([widget = alert->ButtonAt(0)->_Widget()] {
        QTest::mouseClick(widget->Content(), Qt::LeftButton);
    });
}
