// The proxy's user name and password as a user gives them on the Network tab: the name a setting,
// the password in the keyring only, both offered to a real squid that asks for them. The
// application with real widgets against the journal test server over real sockets.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CredentialStore.h"
#include "DLSettings.h"
#include "DLSettingsViewNetwork.h"
#include "DLWriter.h"
#include "ExchangeAlerts.h"
#include "JournalAppTest.h"
#include "ProgramVersion.h"
#include "SettingsFields.h"
#include "SquidUsers.h"
#include "TestWebServers.h"
#include "WindowSnapshot.h"
#include "WindowWidget.h"

namespace {

// The colon is deliberate test matter: Basic credentials join name and password with one, so only
// the first colon may separate them.
constexpr char kPassword[] = "s3cret:proxy";

// A file that cannot be opened gives an empty string, so a search that finds nothing proves little
// until something else has been found in the same bytes.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every extended attribute of the file, names and values, as getfattr reads them.
std::string AttributeBytes(const std::string& path) {
    // listxattr writes the names one after another, each ended by a NUL, which is why the loop
    // moves on by the length of the name plus one. If it fails it returns -1, the loop does not
    // run and the result is empty.
    std::string names(65536, '\0');
    const ssize_t length = listxattr(path.c_str(), names.data(), names.size());
    std::string all;
    for (ssize_t at = 0; at < length; at += ssize_t(strlen(names.c_str() + at)) + 1) {
        const char* name = names.c_str() + at;
        std::string value(1 << 20, '\0');
        const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
        // getxattr returns -1 on failure. Cast to size_t that would be a huge length and take in
        // the whole buffer of zeros, so it is raised to 0 first.
        all += std::string(name) + "=" + value.substr(0, size_t(std::max<ssize_t>(size, 0)));
    }
    return all;
}

// One squid with one user serves the whole suite, while the keyring entry for "kim" is removed
// around each test, so no test finds a password left by another.
class ProxySessionTest : public JournalAppTest {
protected:
    static void SetUpTestSuite() {
        // Leaves both pointers null when squid cannot be run; SetUp then skips each test for the
        // same reason.
        if (!TestWebServer::WhyUnavailable(TestWebServer::Kind::kSquid).empty()) return;
        sUsers = new SquidUsers;
        if (std::string why = sUsers->Make({{"kim", kPassword}}); !why.empty())
            ADD_FAILURE() << why;
        sProxy = new TestWebServer;
        TestWebServer::Options options;
        // The users have to exist before the proxy starts, because its configuration takes in
        // theirs.
        options.extraConfiguration = sUsers->Configuration();
        if (std::string why = sProxy->Start(TestWebServer::Kind::kSquid, options); !why.empty())
            ADD_FAILURE() << why;
    }
    static void TearDownTestSuite() {
        // The proxy goes before the users its configuration refers to. Deleting a null pointer
        // does nothing, so this also holds when squid was not available.
        delete sProxy;
        delete sUsers;
        sProxy = nullptr;
        sUsers = nullptr;
    }

    void SetUp() override {
        if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no session bus";
        const std::string why = TestWebServer::WhyUnavailable(TestWebServer::Kind::kSquid);
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(sProxy, nullptr);
        // Removed before the application starts, which would otherwise load a password left by an
        // earlier run into its field.
        fKeyring.Remove("kim");
        JournalAppTest::SetUp();
    }
    void TearDown() override {
        // The application ends first, so it cannot store the password again once the entry is
        // removed. This runs after a skipped SetUp as well.
        harness.Quit();
        fKeyring.Remove("kim");
    }

    // The Network tab shown, its proxy set to squid and turned on as a user does it.
    void UseSquid() {
        harness.Post(kMsgShowSettings);
        ASSERT_TRUE(WaitUntil([&] { return !app->SettingsWindow()->IsHidden(); }));
        std::vector<QLineEdit*> edits = LineEdits(app->SettingsWindow());
        // The fields are addressed by position: 0 is the host, 1 the port, 2 the user name and 3
        // the password. The count guards those indexes against a changed tab.
        ASSERT_EQ(edits.size(), 5u);
        ::Type(edits[0], "127.0.0.1", true);
        ::Type(edits[1], std::to_string(sProxy->Port()).c_str(), true);
        Click(app->SettingsWindow()->NetworkView()->UseProxyBox());
        // The click takes effect on another thread, so the log-on has to wait until the setting
        // itself says the proxy is on.
        ASSERT_TRUE(WaitUntil([&] {
            bool on = false;
            return harness.Settings().FindBool("use_proxy", &on) == B_OK && on;
        }));
    }

    // Logs on; the first line of the alert that came instead of the writer, or empty.
    std::string LogOnThroughTheProxy() {
        Type("demo", "demo");
        harness.Post(kMsgLogOn);
        std::string first;
        BAlert* alert = nullptr;
        // Either outcome ends the wait: an alert when the log-on failed, the writer window when it
        // passed. Waiting for one alone would run into the time limit in the other case.
        EXPECT_TRUE(WaitUntil([&] {
            return (alert = ShownAlert(app)) != nullptr || !app->WriterWindow()->IsHidden();
        }));
        if (alert != nullptr) {
            // Copied before the click below, which dismisses the alert.
            const std::string text = alert->Text();
            first = text.substr(0, text.find('\n'));
            GuiThread::Call([widget = alert->ButtonAt(0)->_Widget()] {
                QTest::mouseClick(widget->Content(), Qt::LeftButton);
            });
        }
        // Gets its turn only when the application thread has finished with the log-on, so the next
        // attempt does not overlap this one.
        harness.OnAppThread([] {});
        return first;
    }

    // A failed lookup gives "(none)", which differs from the test's password, so this can be
    // polled until the entry appears.
    std::string KeyringPassword() const {
        std::string password;
        return fKeyring.Lookup("kim", &password) == B_OK ? password : "(none)";
    }

    static TestWebServer* sProxy;
    static SquidUsers* sUsers;
    CredentialStore fKeyring{kProxyKeyring};
};

TestWebServer* ProxySessionTest::sProxy = nullptr;
SquidUsers* ProxySessionTest::sUsers = nullptr;

TEST_F(ProxySessionTest, TheTypedPasswordGoesToTheKeyringOnlyAndComesBackAtTheNextStart) {
    UseSquid();
    std::vector<QLineEdit*> edits = LineEdits(app->SettingsWindow());
    // Widgets and their accessible interfaces belong to the GUI thread, so the names are collected
    // there and only the strings come back.
    const std::vector<std::string> names = GuiThread::Call([&] {
        std::vector<std::string> heard;
        for (QLineEdit* edit : {edits[2], edits[3]})
            heard.push_back(
                QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Name).toStdString());
        return heard;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Proxy User", "Proxy Password"}));
    EXPECT_EQ(GuiThread::Call([&] { return edits[3]->echoMode(); }), QLineEdit::Password);

    ::Type(edits[2], "kim", true);
    ::Type(edits[3], kPassword, true);
    // The keyring is written after the typing, on another thread. Once the password is there, the
    // settings read next show the state after it was stored.
    ASSERT_TRUE(WaitUntil([&] { return KeyringPassword() == kPassword; }));
    // Must outlive the checks below: user points into this message.
    const BMessage stored = harness.Settings();
    const char* user = nullptr;
    EXPECT_EQ(stored.FindString("proxy_user", &user), B_OK);
    EXPECT_STREQ(user, "kim");
    ASSERT_EQ(
        WindowSnapshot::SavePng(app->SettingsWindow(), SnapshotPath("settings-proxy").c_str()),
        B_OK);

    // Quitting saves the settings, so the file is read in its final state.
    harness.Quit();
    const std::string file = FileBytes(AppHarness::SettingsPath());
    // Shows that the file was read and holds the proxy settings; without this, the missing
    // password below would prove nothing.
    EXPECT_NE(file.find("proxy_user"), std::string::npos);
    EXPECT_EQ(file.find(kPassword), std::string::npos);
    EXPECT_EQ(AttributeBytes(AppHarness::SettingsPath()).find(kPassword), std::string::npos);

    // A second run on the same settings file. The password is in neither the file nor its
    // attributes, so the filled field shows that it came from the keyring.
    Start();
    BAutolock lock(app->SettingsWindow());
    EXPECT_STREQ(app->SettingsWindow()->NetworkView()->ProxyUserField()->Text(), "kim");
    EXPECT_STREQ(app->SettingsWindow()->NetworkView()->ProxyPasswordField()->Text(), kPassword);
}

TEST_F(ProxySessionTest, LogOnThroughSquidAsksForThePasswordAndPassesWithIt) {
    UseSquid();
    // No name or password has been entered yet. A missing password and a refused one, tried
    // further down, lead to different alerts.
    EXPECT_EQ(LogOnThroughTheProxy(), kProxyAsksForCredentials);
    std::vector<QLineEdit*> edits = LineEdits(app->SettingsWindow());
    // The exchange reads the fields as the window holds them: typing reaches it by message.
    auto fieldsHold = [&](const char* user, const char* password) {
        return WaitUntil([&] {
            DLSettings* settings = app->SettingsWindow();
            // Taken anew at each poll and released in between, so the window's own thread can
            // handle the messages that bring the typed text.
            BAutolock lock(settings);
            return std::string(settings->NetworkView()->ProxyUserField()->Text()) == user &&
                   std::string(settings->NetworkView()->ProxyPasswordField()->Text()) == password;
        });
    };
    ::Type(edits[2], "kim", true);
    ::Type(edits[3], "not it", true);
    ASSERT_TRUE(fieldsHold("kim", "not it"));
    EXPECT_EQ(LogOnThroughTheProxy(), kProxyRefusedCredentials);
    ::Type(edits[3], kPassword, true);
    ASSERT_TRUE(fieldsHold("kim", kPassword));
    // Empty means that the writer window appeared and no alert did.
    EXPECT_EQ(LogOnThroughTheProxy(), "");
    EXPECT_FALSE(app->WriterWindow()->IsHidden());
    // Squid took the credentials; the journal server never saw them.
    const std::string request = LastRequest();
    // Makes sure that the request looked at is the log-on, so the header missing from it says
    // something about the exchange that went through squid.
    EXPECT_NE(request.find("mode=login"), std::string::npos) << request;
    EXPECT_EQ(request.find("Proxy-Authorization"), std::string::npos) << request;
}

}  // namespace
