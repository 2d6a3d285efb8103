#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "BAlert.h"
#include "BAutolock.h"
#include "BBox.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMessenger.h"
#include "BTabView.h"
#include "BTextControl.h"
#include "DLSettings.h"
#include "DLSettingsViewNetwork.h"
#include "DLSettingsViewNotices.h"
#include "DLSettingsViewServer.h"
#include "GuiThread.h"
#include "MessageCodes.h"
#include "ServerAddress.h"
#include "SettingsFields.h"
#include "SettingsFile.h"
#include "TypeConstants.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowWidget.h"

namespace {

// Polls a condition; false after a generous limit, so a fault fails instead of hanging.
bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 10000; ++i) {
        if (condition()) return true;
        snooze(1000);
    }
    return condition();
}

// The check box of the tab shown.
QWidget* ShownCheckBox(DLSettings* window) {
    return GuiThread::Call([window] {
        for (QWidget* widget : window->_Widget()->findChildren<QWidget*>())
            if (widget->inherits("QCheckBox") && widget->isVisibleTo(window->_Widget()))
                return widget;
        return static_cast<QWidget*>(nullptr);
    });
}

struct NetworkState {
    std::string address, port, wait;
    bool useProxy;
    bool importEnabled;
};

NetworkState ReadNetwork(DLSettings* window) {
    BAutolock lock(window);
    DLSettingsViewNetwork* view = window->NetworkView();
    return {view->AddressField()->Text(), view->PortField()->Text(), view->WaitField()->Text(),
            view->UseProxyBox()->Value() == B_CONTROL_ON, view->ImportButton()->IsEnabled()};
}

class SettingsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        fConfig = AppHarness::FreshConfigDirectory();
        fHarness.Start();
        fWindow = fHarness.App()->SettingsWindow();
    }

    // The proxy port in the settings file once the window's closing has ended: the save follows
    // the hiding in the same message, so taking the window's lock waits for its end.
    void ReadSavedPort(std::string* port) {
        { BAutolock lock(fWindow); }
        SettingsFile onDisk("Settings", "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
        ASSERT_EQ(onDisk.Load(), B_OK);
        const char* saved = nullptr;
        EXPECT_EQ(onDisk.FindString("proxy_port", &saved), B_OK);
        *port = saved != nullptr ? saved : "";
    }
    int16 StoredTimeout() {
        int16 timeout = -12345;
        fHarness.Settings().FindInt16("network_timeout", &timeout);
        return timeout;
    }
    // The first alert shown among the application's windows; null after a generous limit.
    BAlert* WaitForAlert() {
        BAlert* found = nullptr;
        WaitUntil([&] {
            for (int32 i = 0; i < fHarness.App()->CountWindows(); i++)
                if (auto* alert = dynamic_cast<BAlert*>(fHarness.App()->WindowAt(i));
                    alert != nullptr && !alert->IsHidden())
                    found = alert;
            return found != nullptr;
        });
        return found;
    }
    void Dismiss(BAlert* alert) {
        GuiThread::Call([widget = alert->ButtonAt(0)->_Widget()] {
            QTest::mouseClick(widget->Content(), Qt::LeftButton);
        });
        ASSERT_TRUE(WaitUntil([&] {
            for (int32 i = 0; i < fHarness.App()->CountWindows(); i++)
                if (fHarness.App()->WindowAt(i) == alert) return false;
            return true;
        }));
    }

    std::string fConfig;
    AppHarness fHarness;
    DLSettings* fWindow = nullptr;
};

}  // namespace

TEST_F(SettingsWindowTest, ViewsHaveTheirFramesNamesAndResizingModes) {
    EXPECT_STREQ(fWindow->Title(), "Settings");
    EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 360, 311));
    EXPECT_EQ(fWindow->Flags() & B_NOT_RESIZABLE, B_NOT_RESIZABLE);

    BAutolock lock(fWindow);
    BView* background = fWindow->ChildAt(0);
    ASSERT_NE(background, nullptr);
    auto* tabs = dynamic_cast<BTabView*>(background->ChildAt(0));
    ASSERT_NE(tabs, nullptr);
    DLSettingsViewNetwork* network = fWindow->NetworkView();
    ASSERT_EQ(tabs->CountTabs(), 4);
    EXPECT_EQ(tabs->Selection(), 0);
    EXPECT_STREQ(tabs->TabAt(0)->Label(), "Network");
    EXPECT_STREQ(tabs->TabAt(1)->Label(), "Server");
    EXPECT_STREQ(tabs->TabAt(2)->Label(), "Notices");
    EXPECT_STREQ(tabs->TabAt(3)->Label(), "Spelling");
    EXPECT_EQ(tabs->TabWidth(), B_WIDTH_FROM_WIDEST);
    BView* proxyBox = network->ChildAt(0);
    BView* timeOutBox = network->ChildAt(1);
    ASSERT_NE(proxyBox, nullptr);
    ASSERT_NE(timeOutBox, nullptr);

    constexpr uint32 kLeftTop = B_FOLLOW_LEFT | B_FOLLOW_TOP;
    constexpr uint32 kLeftRightBottom = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM;
    constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
    struct Case {
        BView* view;
        const char* name;
        BRect frame;
        uint32 resizingMode;
        uint32 flags;
    } cases[] = {
        {background, "View", BRect(0, 0, 360, 311), B_FOLLOW_ALL_SIDES, kControlFlags},
        {tabs, "View", BRect(3, 5, 357, 307), B_FOLLOW_ALL_SIDES,
         B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS | B_NAVIGABLE},
        {network, "Network", BRect(5, 5, 347, 273), kLeftTop, kControlFlags},
        {proxyBox, "box", BRect(6, 4, 336, 166), B_FOLLOW_ALL_SIDES,
         B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS},
        {proxyBox->ChildAt(0), "tc", BRect(11, 50, 319, 69), kLeftRightBottom, kControlFlags},
        {proxyBox->ChildAt(1), "tc", BRect(11, 78, 319, 97), kLeftRightBottom, kControlFlags},
        {proxyBox->ChildAt(2), "tc", BRect(11, 106, 319, 125), kLeftRightBottom, kControlFlags},
        {proxyBox->ChildAt(3), "tc", BRect(11, 134, 319, 153), kLeftRightBottom, kControlFlags},
        {proxyBox->ChildAt(4), "Button", BRect(169, 16, 319, 40), kLeftRightBottom, kControlFlags},
        {proxyBox->ChildAt(5), "checkbox", BRect(10, 20, 155, 38),
         B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, kControlFlags},
        {timeOutBox, "box", BRect(7, 183, 334, 260), kLeftTop,
         B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS},
        {timeOutBox->ChildAt(0), "tc", BRect(18, 35, 93, 54), kLeftTop, kControlFlags},
        {timeOutBox->ChildAt(1), "StringView", BRect(94, 40, 310, 52), kLeftTop, kControlFlags},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.view, nullptr) << c.name;
        EXPECT_STREQ(c.view->Name(), c.name);
        EXPECT_EQ(c.view->Frame(), c.frame) << c.name;
        EXPECT_EQ(c.view->ResizingMode(), c.resizingMode) << c.name;
        EXPECT_EQ(c.view->Flags(), c.flags) << c.name;
    }
    EXPECT_EQ(network->AddressField(), proxyBox->ChildAt(0));
    EXPECT_STREQ(network->AddressField()->Label(), "Address");
    EXPECT_STREQ(network->PortField()->Label(), "Port #");
    EXPECT_EQ(network->ProxyUserField(), proxyBox->ChildAt(2));
    EXPECT_STREQ(network->ProxyUserField()->Label(), "Proxy User");
    EXPECT_STREQ(network->ProxyPasswordField()->Label(), "Proxy Password");
    EXPECT_STREQ(network->WaitField()->Label(), "Wait ");
    // The four proxy fields line up behind the longest label.
    for (BTextControl* field : {network->AddressField(), network->PortField(),
                                network->ProxyUserField(), network->ProxyPasswordField()})
        EXPECT_EQ(field->Divider(), 95) << field->Label();
    EXPECT_EQ(network->WaitField()->Divider(), 30);
    EXPECT_STREQ(network->UseProxyBox()->Label(), "User Proxy Server");
}

TEST_F(SettingsWindowTest, FirstRunCreatesAnEmptyFileAndShowsTheDefaults) {
    // Saved by the window's constructor: nothing was in the store yet.
    ASSERT_TRUE(std::filesystem::is_regular_file(AppHarness::SettingsPath()));
    SettingsFile onDisk("Settings", "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
    ASSERT_EQ(onDisk.Load(), B_OK);
    EXPECT_EQ(onDisk.CountNames(B_ANY_TYPE), 0);

    NetworkState state = ReadNetwork(fWindow);
    EXPECT_EQ(state.address, "");
    EXPECT_EQ(state.port, "");
    EXPECT_EQ(state.wait, "10");
    EXPECT_FALSE(state.useProxy);
    EXPECT_FALSE(state.importEnabled);

    BMessage store = fHarness.Settings();
    int16 timeout = 0;
    bool useProxy = true;
    EXPECT_EQ(store.FindInt16("network_timeout", &timeout), B_OK);
    EXPECT_EQ(timeout, 10);
    EXPECT_EQ(store.FindBool("use_proxy", &useProxy), B_OK);
    EXPECT_FALSE(useProxy);
    EXPECT_TRUE(store.HasString("proxy_address"));
    EXPECT_TRUE(store.HasString("proxy_port"));
    const char* text = nullptr;
    EXPECT_EQ(store.FindString("server_host", &text), B_OK);
    EXPECT_STREQ(text, "www.dayleaf.com");
    EXPECT_EQ(store.FindString("server_path", &text), B_OK);
    EXPECT_STREQ(text, "/cgi-bin/log.cgi");
    bool secure = true;
    EXPECT_EQ(store.FindBool("server_secure", &secure), B_OK);
    EXPECT_FALSE(secure);
}

TEST_F(SettingsWindowTest, CommittedTextGoesIntoTheStoreAsItsType) {
    fHarness.Post(kMsgShowSettings);
    std::vector<QLineEdit*> edits = LineEdits(fWindow);
    ASSERT_EQ(edits.size(), 5u);
    Type(edits[0], "proxy.example", true);
    Type(edits[1], "8080", true);
    Type(edits[2], "kim", true);
    ASSERT_TRUE(WaitUntil([&] {
        const char* port = nullptr;
        return fHarness.Settings().FindString("proxy_port", &port) == B_OK &&
               std::string(port) == "8080";
    }));
    BMessage store = fHarness.Settings();
    type_code type = 0;
    ASSERT_EQ(store.GetInfo("proxy_port", &type), B_OK);
    EXPECT_EQ(type, B_STRING_TYPE) << "the port is kept as typed";
    const char* address = nullptr;
    EXPECT_EQ(store.FindString("proxy_address", &address), B_OK);
    EXPECT_STREQ(address, "proxy.example");
    // The key is there from the start, empty: only its value tells that the commit arrived.
    EXPECT_TRUE(WaitUntil([&] {
        const char* user = nullptr;
        return fHarness.Settings().FindString("proxy_user", &user) == B_OK &&
               std::string(user) == "kim";
    }));

    Type(edits[4], "30", true);
    ASSERT_TRUE(WaitUntil([&] { return StoredTimeout() == 30; }));
}

// The time-out takes digits alone, 1 to 3600 seconds. Anything else is refused on commit: an
// alert says why, the store keeps the last good value and the field shows it again. An exchange
// meanwhile reads the stored value, never a time-out the field would refuse.
TEST_F(SettingsWindowTest, TheTimeOutTakesOneTo3600SecondsInDigitsOnly) {
    fHarness.Post(kMsgShowSettings);
    std::vector<QLineEdit*> edits = LineEdits(fWindow);
    ASSERT_EQ(edits.size(), 5u);
    const struct {
        const char* typed;
        int16 stored;  // 0: refused
    } cases[] = {{"1", 1},
                 {"abc", 0},
                 {"3600", 3600},
                 {"70000", 0},
                 {"0", 0},
                 {"  -7", 0},
                 {"12xyz", 0},
                 {"007", 7},
                 {"3601", 0},
                 {"2.5", 0},
                 {"+5", 0},
                 {"", 0},
                 {"99999999999999999999", 0}};
    int16 last = 10;
    bool shot = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(edits[4], c.typed, true);
        if (c.stored != 0) {
            EXPECT_TRUE(WaitUntil([&] { return StoredTimeout() == c.stored; }));
            last = c.stored;
            continue;
        }
        BAlert* alert = WaitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_STREQ(alert->Text(),
                     "The time-out must be a whole number of seconds from 1 to 3600.");
        EXPECT_EQ(alert->Type(), B_WARNING_ALERT);
        if (!shot) {
            std::filesystem::create_directories(QB_SNAPSHOT_DIR);
            EXPECT_EQ(WindowSnapshot::SavePng(
                          alert, (std::string(QB_SNAPSHOT_DIR) + "/timeout-refused.png").c_str()),
                      B_OK);
            shot = true;
        }
        {
            BAutolock lock(fWindow);
            EXPECT_EQ(fWindow->WaitText(), std::to_string(last));
        }
        Dismiss(alert);
        EXPECT_EQ(StoredTimeout(), last);
        EXPECT_EQ(ReadNetwork(fWindow).wait, std::to_string(last));
    }

    // Text not committed yet: the exchange reads it when the field would take it.
    Type(edits[4], "abc", false);
    {
        BAutolock lock(fWindow);
        EXPECT_EQ(fWindow->WaitText(), std::to_string(last));
        fWindow->NetworkView()->WaitField()->SetText("45");
        EXPECT_EQ(fWindow->WaitText(), "45");
    }
}

// A time-out the field would refuse, kept by an older file, gives way to the default.
TEST(SettingsWindowStart, AStoredTimeOutTheFieldRefusesBecomesTheDefault) {
    AppHarness::FreshConfigDirectory();
    {
        SettingsFile store("Settings", "x-ZVK/Quillbeam-Client", B_USER_SETTINGS_DIRECTORY);
        store.AddInt16("network_timeout", 0);
        ASSERT_EQ(store.Save(), B_OK);
    }
    AppHarness harness;
    harness.Start();
    int16 timeout = 0;
    EXPECT_EQ(harness.Settings().FindInt16("network_timeout", &timeout), B_OK);
    EXPECT_EQ(timeout, 10);
    EXPECT_EQ(ReadNetwork(harness.App()->SettingsWindow()).wait, "10");
}

TEST_F(SettingsWindowTest, TickingTheBoxAlsoStoresAnUncommittedTimeOut) {
    fHarness.Post(kMsgShowSettings);
    ASSERT_TRUE(WaitUntil([&] { return !fWindow->IsHidden(); }));
    {
        // Text in the field that no commit has sent.
        BAutolock lock(fWindow);
        fWindow->NetworkView()->WaitField()->SetText("25");
    }
    int16 timeout = 0;
    EXPECT_EQ(fHarness.Settings().FindInt16("network_timeout", &timeout), B_OK);
    ASSERT_EQ(timeout, 10);

    QWidget* boxWidget = GuiThread::Call([this] {
        for (QWidget* widget : fWindow->_Widget()->findChildren<QWidget*>())
            if (widget->inherits("QCheckBox")) return widget;
        return static_cast<QWidget*>(nullptr);
    });
    ASSERT_NE(boxWidget, nullptr);
    GuiThread::Call([boxWidget] { QTest::mouseClick(boxWidget, Qt::LeftButton); });
    ASSERT_TRUE(WaitUntil([&] {
        bool useProxy = false;
        fHarness.Settings().FindBool("use_proxy", &useProxy);
        return useProxy;
    }));
    EXPECT_EQ(fHarness.Settings().FindInt16("network_timeout", &timeout), B_OK);
    EXPECT_EQ(timeout, 25);
}

// Enter and then the close box at once: the field's commit reaches the window behind the close,
// and the save on closing still has what the fields show.
TEST_F(SettingsWindowTest, AFieldCommittedJustBeforeTheCloseIsSaved) {
    fHarness.Post(kMsgShowSettings);
    ASSERT_TRUE(WaitUntil([&] { return !fWindow->IsHidden(); }));
    std::vector<QLineEdit*> edits = LineEdits(fWindow);
    ASSERT_EQ(edits.size(), 5u);
    {
        // The window's thread waits for its lock, so the typing and the close queue up.
        BAutolock hold(fWindow);
        Type(edits[1], "8080", true);
        GuiThread::Call([this] { fWindow->_Widget()->close(); });
    }
    ASSERT_TRUE(WaitUntil([&] { return fWindow->IsHidden(); }));
    std::string port;
    ASSERT_NO_FATAL_FAILURE(ReadSavedPort(&port));
    EXPECT_EQ(port, "8080");
}

TEST_F(SettingsWindowTest, ClosingHidesAndReopeningShowsTheSameValues) {
    fHarness.Post(kMsgShowSettings);
    ASSERT_TRUE(WaitUntil([&] { return !fWindow->IsHidden(); }));
    std::vector<QLineEdit*> edits = LineEdits(fWindow);
    ASSERT_EQ(edits.size(), 5u);
    Type(edits[1], "3128", true);
    ASSERT_TRUE(WaitUntil([&] { return ReadNetwork(fWindow).port == "3128"; }));

    GuiThread::Call([this] { fWindow->_Widget()->close(); });
    ASSERT_TRUE(WaitUntil([&] { return fWindow->IsHidden(); }));
    // Closing saved the change, so a crash from here on keeps it.
    std::string port;
    ASSERT_NO_FATAL_FAILURE(ReadSavedPort(&port));
    EXPECT_EQ(port, "3128");
    fHarness.Post(kMsgShowSettings);
    ASSERT_TRUE(WaitUntil([&] { return !fWindow->IsHidden(); }));
    NetworkState state = ReadNetwork(fWindow);
    EXPECT_EQ(state.port, "3128");
    EXPECT_EQ(state.wait, "10");
    EXPECT_FALSE(state.importEnabled);
}

namespace {

class ServerTabTest : public SettingsWindowTest {
protected:
    void SetUp() override {
        SettingsWindowTest::SetUp();
        fHarness.Post(kMsgShowSettings);
        ASSERT_TRUE(WaitUntil([&] { return !fWindow->IsHidden(); }));
        BAutolock lock(fWindow);
        fTabs = dynamic_cast<BTabView*>(fWindow->ChildAt(0)->ChildAt(0));
        ASSERT_NE(fTabs, nullptr);
        fTabs->Select(1);
    }

    std::string StoredString(const char* key) {
        const char* text = nullptr;
        return fHarness.Settings().FindString(key, &text) == B_OK ? text : "(missing)";
    }
    bool StoredSecure() {
        bool secure = false;
        fHarness.Settings().FindBool("server_secure", &secure);
        return secure;
    }
    // Waits until the store holds these three values.
    bool StoreHolds(const std::string& host, const std::string& path, bool secure) {
        return WaitUntil([&] {
            return StoredString("server_host") == host && StoredString("server_path") == path &&
                   StoredSecure() == secure;
        });
    }
    struct Shown {
        std::string host, path;
        bool secure;
    };
    Shown ServerFields() {
        BAutolock lock(fWindow);
        DLSettingsViewServer* view = fWindow->ServerView();
        return {view->HostField()->Text(), view->PathField()->Text(),
                view->SecureBox()->Value() == B_CONTROL_ON};
    }

    BTabView* fTabs = nullptr;
};

TEST_F(ServerTabTest, ViewsHaveTheirFramesLabelsAndTheStoredValues) {
    EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 360, 311)) << "the window keeps its size";
    BAutolock lock(fWindow);
    EXPECT_EQ(fTabs->Selection(), 1);
    DLSettingsViewServer* server = fWindow->ServerView();
    EXPECT_EQ(fTabs->ViewForTab(1), server);
    BView* box = server->ChildAt(0);
    ASSERT_NE(box, nullptr);
    constexpr uint32 kLeftRightTop = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP;
    constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
    const struct {
        BView* view;
        const char* name;
        BRect frame;
        uint32 resizingMode;
    } cases[] = {
        {server, "Server", BRect(5, 5, 347, 273), B_FOLLOW_LEFT | B_FOLLOW_TOP},
        {box, "box", BRect(6, 4, 336, 150), B_FOLLOW_ALL_SIDES},
        {box->ChildAt(0), "tc", BRect(11, 22, 319, 41), kLeftRightTop},
        {box->ChildAt(1), "tc", BRect(11, 50, 319, 69), kLeftRightTop},
        {box->ChildAt(2), "checkbox", BRect(10, 78, 319, 96), kLeftRightTop},
        {box->ChildAt(3), "StringView", BRect(12, 108, 319, 120), B_FOLLOW_LEFT | B_FOLLOW_TOP},
        {box->ChildAt(4), "StringView", BRect(12, 124, 319, 136), B_FOLLOW_LEFT | B_FOLLOW_TOP},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.view, nullptr) << c.name;
        EXPECT_STREQ(c.view->Name(), c.name);
        EXPECT_EQ(c.view->Frame(), c.frame) << c.name;
        EXPECT_EQ(c.view->ResizingMode(), c.resizingMode) << c.name;
    }
    EXPECT_EQ(box->ChildAt(0)->Flags(), kControlFlags);
    EXPECT_EQ(server->HostField(), box->ChildAt(0));
    EXPECT_EQ(server->PathField(), box->ChildAt(1));
    EXPECT_EQ(server->SecureBox(), box->ChildAt(2));
    EXPECT_STREQ(static_cast<BBox*>(box)->Label(), "Journal Server");
    EXPECT_STREQ(server->HostField()->Label(), "Host");
    EXPECT_STREQ(server->PathField()->Label(), "Path");
    EXPECT_EQ(server->HostField()->Divider(), 50);
    EXPECT_EQ(server->PathField()->Divider(), 50);
    EXPECT_STREQ(server->SecureBox()->Label(), "Use Secure Connection (HTTPS)");
    EXPECT_STREQ(server->HostField()->Text(), "www.dayleaf.com");
    EXPECT_STREQ(server->PathField()->Text(), "/cgi-bin/log.cgi");
    EXPECT_EQ(server->SecureBox()->Value(), B_CONTROL_OFF);
}

TEST_F(ServerTabTest, StoredValuesShowWhenTheTabIsFirstOpened) {
    // A second start with changed settings: the tab, attached only when selected, shows them.
    fHarness.OnAppThread([this] {
        BAutolock lock(fWindow);
        SettingsFile* store = fWindow->Settings();
        store->ReplaceString("server_host", "journal.example:8443");
        store->ReplaceString("server_path", "/flat");
        store->ReplaceBool("server_secure", true);
        store->Save();
    });
    fHarness.Quit();
    fHarness.Start();
    fWindow = fHarness.App()->SettingsWindow();
    {
        BAutolock lock(fWindow);
        EXPECT_EQ(fWindow->ServerView()->HostField(), nullptr) << "not attached yet";
        dynamic_cast<BTabView*>(fWindow->ChildAt(0)->ChildAt(0))->Select(1);
    }
    Shown shown = ServerFields();
    EXPECT_EQ(shown.host, "journal.example:8443");
    EXPECT_EQ(shown.path, "/flat");
    EXPECT_TRUE(shown.secure);

    fHarness.Post(kMsgShowSettings);
    ASSERT_TRUE(WaitUntil([&] { return !fWindow->IsHidden(); }));
    const std::string path = std::string(QB_SNAPSHOT_DIR) + "/settings-server.png";
    std::filesystem::create_directories(QB_SNAPSHOT_DIR);
    ASSERT_EQ(WindowSnapshot::SavePng(fWindow, path.c_str()), B_OK);
    QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(361, 312));
}

TEST_F(ServerTabTest, TypingAndPastingChangeTheStoredKeys) {
    std::vector<QLineEdit*> edits = LineEdits(fWindow);
    ASSERT_EQ(edits.size(), 2u);
    QLineEdit* host = edits[0];
    QLineEdit* path = edits[1];

    // Typed text is stored as it stands when committed.
    Type(host, "journal.example:8443", true);
    Type(path, "/interface/flat", true);
    ASSERT_TRUE(StoreHolds("journal.example:8443", "/interface/flat", false));
    QWidget* box = ShownCheckBox(fWindow);
    ASSERT_NE(box, nullptr);
    GuiThread::Call([box] { QTest::mouseClick(box, Qt::LeftButton); });
    ASSERT_TRUE(StoreHolds("journal.example:8443", "/interface/flat", true));

    // A whole address typed key by key is split only when committed.
    Type(host, "http://typed.example/cgi-bin/log.cgi", false);
    // The window has handled every keystroke once it has handled a message sent after them.
    BMessage reply;
    BMessenger(fWindow).SendMessage(kMsgNothing, &reply);
    EXPECT_EQ(StoredString("server_host"), "journal.example:8443");
    GuiThread::Call([host] { QTest::keyClick(host, Qt::Key_Return); });
    ASSERT_TRUE(StoreHolds("typed.example", "/cgi-bin/log.cgi", false));

    // Pasted, it fills all three at once; blanks around it are dropped, and an address
    // without a path keeps the path there is.
    const struct {
        const char* pasted;
        Shown shown;
    } pastes[] = {
        {"  https://paste.example:9443/other/path?x=1#top\n",
         {"paste.example:9443", "/other/path?x=1", true}},
        {"HTTP://user:secret@plain.example/", {"plain.example", "/other/path?x=1", false}},
    };
    for (const auto& paste : pastes) {
        SCOPED_TRACE(paste.pasted);
        GuiThread::Call([host, text = paste.pasted] {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
            host->setFocus();
            host->selectAll();
            QTest::keyClick(host, Qt::Key_V, Qt::ControlModifier);
        });
        ASSERT_TRUE(StoreHolds(paste.shown.host, paste.shown.path, paste.shown.secure));
        Shown shown = ServerFields();
        EXPECT_EQ(shown.host, paste.shown.host);
        EXPECT_EQ(shown.path, paste.shown.path);
        EXPECT_EQ(shown.secure, paste.shown.secure);
    }
}

}  // namespace

TEST(ServerAddress, WholeAddressesSplitIntoTheThreeSettings) {
    const struct {
        const char* text;
        bool parsed;
        ServerAddress address;
    } cases[] = {
        {"https://journal.example/cgi-bin/log.cgi",
         true,
         {"journal.example", "/cgi-bin/log.cgi", true}},
        {"HtTp://journal.example:8080", true, {"journal.example:8080", "", false}},
        {"https://[::1]:8443/x?y=1#z", true, {"[::1]:8443", "/x?y=1", true}},
        {"https://journal.example?mode=1", true, {"journal.example", "/?mode=1", true}},
        {"https://me:pw@journal.example/", true, {"journal.example", "", true}},
        {"\t https://journal.example/p \n", true, {"journal.example", "/p", true}},
        {"https://", false, {}},
        {"https:///path", false, {}},
        {"ftp://journal.example/x", false, {}},
        {"journal.example/cgi-bin/log.cgi", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        ServerAddress address{"unchanged", "unchanged", false};
        EXPECT_EQ(ParseServerAddress(c.text, &address), c.parsed) << c.text;
        if (!c.parsed) {
            EXPECT_EQ(address.host, "unchanged") << c.text;
            continue;
        }
        EXPECT_EQ(address.host, c.address.host) << c.text;
        EXPECT_EQ(address.path, c.address.path) << c.text;
        EXPECT_EQ(address.secure, c.address.secure) << c.text;
    }
}

// The Notices tab's one box: on unless set, stored as it is clicked, shown from the store.
TEST_F(SettingsWindowTest, NoticesTabStoresTheFriendsBox) {
    auto stored = [this] {
        bool check = false;
        return fHarness.Settings().FindBool("check_friends", &check) == B_OK ? int(check) : -1;
    };
    EXPECT_EQ(stored(), 1) << "on, and in the store, from the first start";
    fHarness.Post(kMsgShowSettings);
    ASSERT_TRUE(WaitUntil([&] { return !fWindow->IsHidden(); }));
    DLSettingsViewNotices* notices = fWindow->NoticesView();
    {
        BAutolock lock(fWindow);
        EXPECT_EQ(notices->CheckFriendsBox(), nullptr) << "not attached yet";
        dynamic_cast<BTabView*>(fWindow->ChildAt(0)->ChildAt(0))->Select(2);
        ASSERT_NE(notices->CheckFriendsBox(), nullptr);
        EXPECT_STREQ(notices->CheckFriendsBox()->Label(), "Notify me of friends' new entries");
        EXPECT_EQ(notices->CheckFriendsBox()->Value(), B_CONTROL_ON);
        EXPECT_STREQ(notices->Name(), "Notices");
    }
    const std::string path = std::string(QB_SNAPSHOT_DIR) + "/settings-notices.png";
    std::filesystem::create_directories(QB_SNAPSHOT_DIR);
    ASSERT_EQ(WindowSnapshot::SavePng(fWindow, path.c_str()), B_OK);

    QWidget* box = ShownCheckBox(fWindow);
    ASSERT_NE(box, nullptr);
    GuiThread::Call([box] { QTest::mouseClick(box, Qt::LeftButton); });
    ASSERT_TRUE(WaitUntil([&] { return stored() == 0; }));

    // A second start shows what was stored.
    fHarness.OnAppThread([this] {
        BAutolock lock(fWindow);
        fWindow->Settings()->Save();
    });
    fHarness.Quit();
    fHarness.Start();
    fWindow = fHarness.App()->SettingsWindow();
    BAutolock lock(fWindow);
    dynamic_cast<BTabView*>(fWindow->ChildAt(0)->ChildAt(0))->Select(2);
    EXPECT_EQ(fWindow->NoticesView()->CheckFriendsBox()->Value(), B_CONTROL_OFF);
}
