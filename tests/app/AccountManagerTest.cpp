// The Account Manager against the journal test server over real sockets, with real widgets on
// the offscreen platform: filling both friends lists, the mutual ticks, adding and deleting
// friends, failures, log-off, and fills that overlap.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "AppHarness.h"
#include "BAlert.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BListView.h"
#include "BMenuItem.h"
#include "BMessenger.h"
#include "BPopUpMenu.h"
#include "BStringView.h"
#include "BTabView.h"
#include "BTextControl.h"
#include "CommandBlockManager.h"
#include "DLAccount.h"
#include "DLLoginWindow.h"
#include "DLSettings.h"
#include "DLSettingsViewNetwork.h"
#include "DLViewFriends.h"
#include "DLViewFriendsOf.h"
#include "DLViewHistory.h"
#include "DLWriter.h"
#include "FriendListItem.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "JournalAppTest.h"
#include "JournalTestServer.h"
#include "MessageCodes.h"
#include "OS.h"
#include "SettingsFile.h"
#include "UserName.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"

namespace {

using Pairs = JournalService::Pairs;
using Behaviour = JournalTestServer::Behaviour;
// A list's rows as name and mutual mark.
using Rows = std::vector<std::pair<std::string, bool>>;

constexpr char kCommonKeys[] = "&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61";
const char* const kFillThreads[] = {"wait_filllist", "DLViewFriends::FillList",
                                    "DLViewFriendsOf::FillList"};

std::string Body(const std::string& request) {
    size_t start = request.find("\r\n\r\n");
    std::string body = start == std::string::npos ? "" : request.substr(start + 4);
    return body;
}

// The scripted reply of a fill: both lists in one reply, which answers either request.
Pairs FillReply(const std::vector<std::string>& friends, const std::vector<std::string>& of) {
    Pairs reply{{"success", "OK"}, {"friend_count", std::to_string(friends.size())}};
    for (size_t i = 0; i < friends.size(); i++)
        reply.emplace_back("friend_" + std::to_string(i + 1) + "_user", friends[i]);
    reply.emplace_back("friendof_count", std::to_string(of.size()));
    for (size_t i = 0; i < of.size(); i++)
        reply.emplace_back("friendof_" + std::to_string(i + 1) + "_user", of[i]);
    return reply;
}

class AccountManagerTest : public JournalAppTest {
protected:
    void SetUp() override {
        JournalAppTest::SetUp();
        account = app->AccountWindow();
        Type("demo", "demo");
        LogOn();
        ASSERT_FALSE(app->WriterWindow()->IsHidden());
    }

    // No fill may outlive the application it asks.
    void TearDown() override { WaitForFills(); }

    // "Account Manager" as the writer sends it; returns once both fills are over.
    void Open() {
        harness.Post(kMsgShowAccountManager);
        harness.OnAppThread([] {});
        WaitForFills();
    }

    static void WaitForFills() {
        ASSERT_TRUE(WaitUntil([] {
            return std::all_of(std::begin(kFillThreads), std::end(kFillThreads),
                               [](const char* name) { return find_thread(name) < 0; });
        }));
    }

    Rows RowsOf(BListView* list) {
        BAutolock lock(account);
        Rows rows;
        for (int32 i = 0; i < list->CountItems(); i++) {
            auto* row = static_cast<FriendListItem*>(list->ItemAt(i));
            rows.emplace_back(row->Name(), row->IsMutual());
        }
        return rows;
    }
    Rows Friends() { return RowsOf(account->FriendsView()->ListView()); }
    Rows FriendsOf() { return RowsOf(account->FriendsOfView()->ListView()); }

    // Presses a button as a user does; returns once the application has handled what the press
    // posted to it. The click and then the button's message to its target queue behind each
    // other in the window, and the target posts to the application.
    void Click(BButton* button) {
        ClickWithoutWaiting(button);
        harness.OnAppThread([] {});
    }
    // The same, up to the window's posting: for a press whose exchange or alert may still hold
    // the application thread.
    void ClickWithoutWaiting(BButton* button) {
        GuiThread::Call(
            [widget = button->_Widget()] { QTest::mouseClick(widget->Content(), Qt::LeftButton); });
        for (int i = 0; i < 2; i++) {
            BMessage ping(kMsgNothing), reply;
            BMessenger(account).SendMessage(&ping, &reply);
        }
    }

    void TypeName(const char* name) {
        BAutolock lock(account);
        account->FriendsView()->NameField()->SetText(name);
    }
    void SelectRow(BListView* list, int32 index) {
        BAutolock lock(account);
        list->Select(index);
    }

    // The visible alerts, waited for until count are shown.
    std::vector<BAlert*> WaitForAlerts(size_t count) {
        std::vector<BAlert*> alerts;
        EXPECT_TRUE(WaitUntil([&] {
            alerts.clear();
            for (int32 i = 0; i < app->CountWindows(); i++)
                if (auto* alert = dynamic_cast<BAlert*>(app->WindowAt(i));
                    alert && !alert->IsHidden())
                    alerts.push_back(alert);
            return alerts.size() >= count;
        }));
        return alerts;
    }
    void Dismiss(BAlert* alert) {
        GuiThread::Call([widget = alert->ButtonAt(0)->_Widget()] {
            QTest::mouseClick(widget->Content(), Qt::LeftButton);
        });
        ASSERT_TRUE(WaitUntil([&] {
            for (int32 i = 0; i < app->CountWindows(); i++)
                if (app->WindowAt(i) == alert) return alert->IsHidden();
            return true;
        }));
    }

    // Every request's body so far, in the order the connections ended.
    std::vector<std::string> Bodies() {
        EXPECT_TRUE(server.WaitForRequests(server.ConnectionsAccepted(), std::chrono::seconds(10)));
        std::vector<std::string> bodies;
        for (const std::string& request : server.Requests()) bodies.push_back(Body(request));
        return bodies;
    }
    std::string LastBody() {
        std::vector<std::string> bodies = Bodies();
        return bodies.empty() ? "" : bodies.back();
    }

    // One exchange of the test's own, which changes the server's account behind the lists.
    void AskServer(const Pairs& pairs) {
        harness.OnAppThread([&] {
            CommandBlockManager request;
            for (const auto& [key, value] : pairs)
                request.SetValue(key.c_str(), value.c_str(), false);
            delete[] app->SendCommand(&request);
        });
    }

    static void SaveShot(BWindow* window, const char* name) {
        std::filesystem::create_directories(QB_SNAPSHOT_DIR);
        EXPECT_EQ(
            WindowSnapshot::SavePng(window, (std::string(QB_SNAPSHOT_DIR) + "/" + name).c_str()),
            B_OK);
    }

    DLAccount* account = nullptr;
};

}  // namespace

TEST_F(AccountManagerTest, OpeningFillsBothListsAndTicksTheMutualFriends) {
    Open();
    EXPECT_FALSE(account->IsHidden());
    EXPECT_EQ(Friends(), (Rows{{"alice", false}, {"bob", false}}));
    EXPECT_EQ(FriendsOf(), (Rows{{"bob", true}, {"carol", false}}));
    std::vector<std::string> bodies = Bodies();
    ASSERT_EQ(bodies.size(), 3u);
    std::sort(bodies.begin() + 1, bodies.end());
    EXPECT_EQ(bodies[1], std::string("mode=friendof&ver=1") + kCommonKeys);
    EXPECT_EQ(bodies[2], std::string("mode=getfriends&ver=1") + kCommonKeys);

    // Each opening fetches both lists again and replaces the rows.
    AskServer({{"mode", "editfriends"}, {"editfriend_add_1_user", "carol"}, {"ver", "1"}});
    Open();
    EXPECT_EQ(Friends(), (Rows{{"alice", false}, {"bob", false}, {"carol", false}}));
    EXPECT_EQ(FriendsOf(), (Rows{{"bob", true}, {"carol", true}}));
    EXPECT_EQ(Bodies().size(), 6u);
}

// The fills read the counts up to their first non-digit, skip rows the reply lacks, keep the
// values as sent and take no notice of "success".
TEST_F(AccountManagerTest, CountsAndRowsAreReadAsTheReplyHasThem) {
    struct Case {
        const char* what;
        Pairs reply;
        Rows friends;
        Rows friendsOf;
    };
    const Case cases[] = {
        {"counts of 0", FillReply({}, {}), {}, {}},
        {"digits then letters",
         {{"success", "OK"},
          {"friend_count", "2abc"},
          {"friend_1_user", "ann"},
          {"friend_2_user", "ben"},
          {"friend_3_user", "cat"},
          {"friendof_count", "1x"},
          {"friendof_1_user", "ben"},
          {"friendof_2_user", "dan"}},
         {{"ann", false}, {"ben", false}},
         {{"ben", true}}},
        {"no leading digits",
         {{"success", "OK"},
          {"friend_count", "x2"},
          {"friend_1_user", "ann"},
          {"friendof_count", "-1"},
          {"friendof_1_user", "ann"}},
         {},
         {}},
        {"missing rows are skipped",
         {{"success", "OK"},
          {"friend_count", "4"},
          {"friend_1_user", "ann"},
          {"friend_4_user", "dan"},
          {"friendof_count", "99999999999999999999"},
          {"friendof_2_user", "dan"}},
         {{"ann", false}, {"dan", false}},
         {{"dan", true}}},
        {"no counts",
         {{"success", "OK"}, {"friend_1_user", "ann"}, {"friendof_1_user", "ann"}},
         {},
         {}},
        // Byte for byte: a name that differs only in case, or by a trailing space, is no tick.
        {"names compared exactly",
         {{"success", "OK"},
          {"friend_count", "2"},
          {"friend_1_user", "Bob"},
          {"friend_2_user", "eve"},
          {"friendof_count", "3"},
          {"friendof_1_user", "bob"},
          {"friendof_2_user", "eve "},
          {"friendof_3_user", "eve"}},
         {{"Bob", false}, {"eve", false}},
         {{"bob", false}, {"eve ", false}, {"eve", true}}},
        {"values unchanged, success ignored",
         {{"success", "FAIL"},
          {"errmsg", "not shown"},
          {"friend_count", "1"},
          {"friend_1_user", "a%20b+c"},
          {"friendof_count", "1"},
          {"friendof_1_user", "a%20b+c"}},
         {{"a%20b+c", false}},
         {{"a%20b+c", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.QueueScriptedReply(c.reply);
        server.QueueScriptedReply(c.reply);
        Open();
        EXPECT_EQ(Friends(), c.friends);
        EXPECT_EQ(FriendsOf(), c.friendsOf);
    }
    EXPECT_TRUE(WaitForAlerts(0).empty());
}

TEST_F(AccountManagerTest, AnUnreachableServerKeepsTheFriendsAndEmptiesFriendsOf) {
    Open();
    server.QueueBehaviour(Behaviour::kCloseWithoutAnswer);
    server.QueueBehaviour(Behaviour::kCloseWithoutAnswer);
    harness.Post(kMsgShowAccountManager);
    // Each fill thread shows its network alert and waits for it.
    for (BAlert* alert : WaitForAlerts(2)) {
        EXPECT_EQ(std::string(alert->Text()).rfind("Network Error : ", 0), 0u) << alert->Text();
        Dismiss(alert);
    }
    WaitForFills();
    EXPECT_EQ(Friends(), (Rows{{"alice", false}, {"bob", false}}));
    EXPECT_EQ(FriendsOf(), Rows{});
}

// Logging off empties the lists and the Name field, which belonged to the user who left; the
// chosen tab and the History tab's journals stay.
TEST_F(AccountManagerTest, LogOffEmptiesTheListsAndKeepsTheRest) {
    Open();
    TypeName("zed");
    {
        BAutolock lock(account);
        account->TabView()->Select(1);
    }
    harness.Post(kMsgLogOff);
    harness.OnAppThread([] {});
    EXPECT_EQ(Friends(), Rows{});
    EXPECT_EQ(FriendsOf(), Rows{});
    BAutolock lock(account);
    EXPECT_EQ(account->TabView()->Selection(), 1);
    EXPECT_STREQ(account->FriendsView()->NameField()->Text(), "");
    BPopUpMenu* journals = account->HistoryView()->JournalMenu();
    ASSERT_EQ(journals->CountItems(), 2);
    EXPECT_STREQ(journals->ItemAt(1)->Label(), "team_notes");
}

// A fill still under way at the log-off brings no row of the logged-off user; the next opening
// fills the lists again.
TEST_F(AccountManagerTest, AFillOutlivedByALogOffBringsNoRows) {
    server.SetSlowPause(std::chrono::milliseconds(50));
    server.QueueBehaviour(Behaviour::kSlow);
    server.QueueBehaviour(Behaviour::kSlow);
    harness.Post(kMsgShowAccountManager);
    // Both exchanges are under way; their replies take a while.
    ASSERT_TRUE(WaitUntil([&] { return server.ConnectionsAccepted() == 3; }));
    harness.Post(kMsgLogOff);
    harness.OnAppThread([] {});
    WaitForFills();
    EXPECT_EQ(Friends(), Rows{});
    EXPECT_EQ(FriendsOf(), Rows{});

    harness.Post(kMsgLogOn);
    Open();
    EXPECT_EQ(Friends(), (Rows{{"alice", false}, {"bob", false}}));
    EXPECT_EQ(FriendsOf(), (Rows{{"bob", true}, {"carol", false}}));
}

// A second opening while the first fill still waits for the server: the first fill, overtaken,
// writes nothing when it ends (its Friends Of list would be emptied by its failed exchange), and
// the marks are the newer fill's.
TEST_F(AccountManagerTest, AFillOvertakenByANewerOneWritesNothing) {
    {
        BAutolock lock(app->SettingsWindow());
        app->SettingsWindow()->NetworkView()->WaitField()->SetText("1");
    }
    server.QueueBehaviour(Behaviour::kSilence);
    server.QueueBehaviour(Behaviour::kSilence);
    harness.Post(kMsgShowAccountManager);
    // The first fill's threads wait in their network alerts.
    std::vector<BAlert*> alerts = WaitForAlerts(2);
    ASSERT_EQ(alerts.size(), 2u);

    AskServer({{"mode", "editfriends"}, {"editfriend_add_1_user", "carol"}, {"ver", "1"}});
    harness.Post(kMsgShowAccountManager);
    const Rows newer = {{"bob", true}, {"carol", true}};
    ASSERT_TRUE(WaitUntil([&] { return FriendsOf() == newer; }));
    for (BAlert* alert : alerts) Dismiss(alert);
    WaitForFills();
    EXPECT_EQ(Friends(), (Rows{{"alice", false}, {"bob", false}, {"carol", false}}));
    EXPECT_EQ(FriendsOf(), newer);
}

// "Add To List" with a name: the server is asked, and on its "OK" the name becomes the last row,
// the only selected one, scrolled into view in a list taller than its view; the marks follow.
// With the field empty nothing is asked.
TEST_F(AccountManagerTest, AddingAFriendAppendsTheRowSelectedAndInView) {
    std::vector<std::string> many;
    for (int i = 1; i <= 30; i++) many.push_back("user" + std::to_string(i));
    server.QueueScriptedReply(FillReply(many, {"zed", "bob"}));
    server.QueueScriptedReply(FillReply(many, {"zed", "bob"}));
    Open();
    BListView* list = account->FriendsView()->ListView();
    SelectRow(list, 0);

    TypeName("zed");
    Click(account->FriendsView()->AddButton());
    EXPECT_EQ(LastBody(),
              std::string("mode=editfriends&editfriend_add_1_user=zed&ver=1") + kCommonKeys);
    Rows rows = Friends();
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(rows.back(), (std::pair<std::string, bool>{"zed", false}));
    EXPECT_EQ(FriendsOf(), (Rows{{"zed", true}, {"bob", false}}));
    {
        BAutolock lock(account);
        EXPECT_EQ(list->CurrentSelection(), 30);
        for (int32 i = 0; i < 30; i++) EXPECT_FALSE(list->IsItemSelected(i)) << i;
        const BRect visible = list->Bounds();
        const BRect last = list->ItemFrame(30);
        EXPECT_GT(visible.top, 0);
        EXPECT_TRUE(visible.top <= last.top && last.bottom <= visible.bottom);
        EXPECT_STREQ(account->FriendsView()->NameField()->Text(), "zed");
    }

    const size_t asked = server.ConnectionsAccepted();
    TypeName("");
    Click(account->FriendsView()->AddButton());
    EXPECT_EQ(server.ConnectionsAccepted(), asked);
    EXPECT_EQ(Friends().size(), 31u);
}

// "Delete Selected" asks the server for the selected row, the first one included, and on "OK"
// takes the row out and marks the lists again. Without a selection nothing is asked.
TEST_F(AccountManagerTest, DeletingAFriendTakesTheRowOutAndMarksAgain) {
    Open();
    BButton* remove = account->FriendsView()->DeleteButton();
    const size_t asked = server.ConnectionsAccepted();
    Click(remove);
    EXPECT_EQ(server.ConnectionsAccepted(), asked);

    SelectRow(account->FriendsView()->ListView(), 0);
    Click(remove);
    EXPECT_EQ(LastBody(),
              std::string("mode=editfriends&editfriend_delete_alice=1&ver=1") + kCommonKeys);
    EXPECT_EQ(Friends(), (Rows{{"bob", false}}));
    EXPECT_EQ(FriendsOf(), (Rows{{"bob", true}, {"carol", false}}));

    SelectRow(account->FriendsView()->ListView(), 0);
    Click(remove);
    EXPECT_EQ(LastBody(),
              std::string("mode=editfriends&editfriend_delete_bob=1&ver=1") + kCommonKeys);
    EXPECT_EQ(Friends(), Rows{});
    EXPECT_EQ(FriendsOf(), (Rows{{"bob", false}, {"carol", false}}));
    EXPECT_TRUE(server.Service().Account().friends.empty());
}

// A user name goes into the body byte for byte, as the added value and inside the deleting key.
// Anything else is refused unasked, the text shown safely; a row the server listed that is not
// a user name stays shown but cannot be deleted.
TEST_F(AccountManagerTest, OnlyUserNamesGoIntoTheRequests) {
    server.QueueScriptedReply(FillReply({"alice", "a&b c"}, {}));
    server.QueueScriptedReply(FillReply({"alice", "a&b c"}, {}));
    Open();
    const std::string longest(kUserNameLongest - 4, 'z');
    const std::string added = "Az_9-" + longest.substr(1);
    server.QueueScriptedReply({{"success", "OK"}});
    TypeName(added.c_str());
    Click(account->FriendsView()->AddButton());
    EXPECT_EQ(LastBody(),
              "mode=editfriends&editfriend_add_1_user=" + added + "&ver=1" + kCommonKeys);
    server.QueueScriptedReply({{"success", "OK"}});
    SelectRow(account->FriendsView()->ListView(), 0);
    Click(account->FriendsView()->DeleteButton());
    EXPECT_EQ(LastBody(),
              std::string("mode=editfriends&editfriend_delete_alice=1&ver=1") + kCommonKeys);
    ASSERT_EQ(Friends(), (Rows{{"a&b c", false}, {added, false}}));

    const struct {
        std::string typed;
        const char* shown;
    } refused[] = {
        {"eve&editfriend_delete_alice=1", "\"eve&editfriend_delete_alice=1\""},
        {"a b", "\"a b\""},
        {"a=1", "\"a=1\""},
        {added + "z", nullptr},
        {"d\xC3\xA9j\xC3\xA0", "\"d\xC3\xA9j\xC3\xA0\""},
        {"x\ny\xE2\x80\xAEz\xFF", "\"x?y?z?\""},
        {std::string(80, '&'), nullptr},
    };
    const size_t asked = server.ConnectionsAccepted();
    for (const auto& name : refused) {
        SCOPED_TRACE(name.typed);
        TypeName(name.typed.c_str());
        ClickWithoutWaiting(account->FriendsView()->AddButton());
        std::vector<BAlert*> alerts = WaitForAlerts(1);
        ASSERT_EQ(alerts.size(), 1u);
        const std::string text = alerts[0]->Text();
        EXPECT_EQ(alerts[0]->Type(), B_STOP_ALERT);
        if (name.shown != nullptr)
            EXPECT_EQ(text, std::string("That is not a user name: ") + name.shown + ".");
        else
            EXPECT_EQ(text.rfind("That is not a user name: \"", 0), 0u) << text;
        EXPECT_LE(text.size(), 100u) << text;
        if (name.typed == "eve&editfriend_delete_alice=1")
            SaveShot(alerts[0], "not-a-user-name.png");
        Dismiss(alerts[0]);
        harness.OnAppThread([] {});
    }

    SelectRow(account->FriendsView()->ListView(), 0);
    ClickWithoutWaiting(account->FriendsView()->DeleteButton());
    std::vector<BAlert*> alerts = WaitForAlerts(1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(std::string(alerts[0]->Text()),
              "That is not a user name: \"a&b c\". This row cannot be deleted from here: the "
              "request would not carry it as one name.");
    SaveShot(alerts[0], "row-not-deleted.png");
    Dismiss(alerts[0]);
    harness.OnAppThread([] {});
    EXPECT_EQ(server.ConnectionsAccepted(), asked);
    EXPECT_EQ(Friends(), (Rows{{"a&b c", false}, {added, false}}));
}

// A refusal shows the server's "errmsg" and changes neither list; a refusal without one, or a
// reply without "success", shows nothing and changes nothing either.
TEST_F(AccountManagerTest, ARefusedAddOrDeleteLeavesBothLists) {
    Open();
    const Rows friends = Friends();
    const Rows friendsOf = FriendsOf();
    struct Case {
        Pairs reply;
        const char* alert;  // none: no alert
    };
    const Case cases[] = {
        {{{"success", "FAIL"}, {"errmsg", "Invalid username: carol"}}, "Invalid username: carol"},
        {{{"success", "ok"}, {"errmsg", "lower case"}}, "lower case"},
        {{{"success", "FAIL"}}, nullptr},
        {{{"errmsg", "no verdict"}}, nullptr},
    };
    SelectRow(account->FriendsView()->ListView(), 1);
    TypeName("carol");
    for (BButton* button :
         {account->FriendsView()->AddButton(), account->FriendsView()->DeleteButton()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(button->Label()) + ": " + c.reply[0].second);
            server.QueueScriptedReply(c.reply);
            if (c.alert != nullptr) {
                ClickWithoutWaiting(button);
                std::vector<BAlert*> alerts = WaitForAlerts(1);
                ASSERT_EQ(alerts.size(), 1u);
                EXPECT_STREQ(alerts[0]->Name(), "");
                EXPECT_STREQ(alerts[0]->Title(), "Quillbeam");
                EXPECT_EQ(std::string(alerts[0]->Text()), c.alert);
                EXPECT_EQ(alerts[0]->Type(), B_STOP_ALERT);
                ASSERT_EQ(alerts[0]->CountButtons(), 1);
                EXPECT_STREQ(alerts[0]->ButtonAt(0)->Label(), "OK");
                Dismiss(alerts[0]);
                harness.OnAppThread([] {});
            } else {
                Click(button);
                EXPECT_TRUE(WaitForAlerts(0).empty());
            }
            EXPECT_EQ(Friends(), friends);
            EXPECT_EQ(FriendsOf(), friendsOf);
        }
    }
}

// Two quick presses of "Delete Selected" on one row, while a refill takes that row out of the
// list before the application reads it: both presses ask the server, and the row the messages
// carry stays valid (the address sanitizer sees any read of a freed row).
TEST_F(AccountManagerTest, TwoQuickDeletesOfOneRowAskTwiceAndReadNoFreedRow) {
    Open();
    server.SetSlowPause(std::chrono::milliseconds(50));
    server.QueueBehaviour(Behaviour::kSlow);
    SelectRow(account->FriendsView()->ListView(), 0);
    const size_t asked = server.ConnectionsAccepted();
    ClickWithoutWaiting(account->FriendsView()->DeleteButton());
    ClickWithoutWaiting(account->FriendsView()->DeleteButton());
    // The first delete is under way; a refill replaces the rows meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return server.ConnectionsAccepted() > asked; }));
    account->FillList();
    WaitForFills();
    harness.OnAppThread([] {});
    std::vector<std::string> bodies = Bodies();
    ASSERT_EQ(bodies.size(), 7u);
    const std::string remove =
        std::string("mode=editfriends&editfriend_delete_alice=1&ver=1") + kCommonKeys;
    EXPECT_EQ(std::count(bodies.begin(), bodies.end(), remove), 2);
    EXPECT_EQ(Friends(), (Rows{{"bob", false}}));
}

// "Add Friend" in Friends Of adds the selected user as "Add To List" does; with no selection it
// asks nothing.
TEST_F(AccountManagerTest, AddFriendInFriendsOfAddsTheSelectedUser) {
    Open();
    {
        BAutolock lock(account);
        account->TabView()->Select(1);
    }
    BButton* add = account->FriendsOfView()->AddFriendButton();
    const size_t asked = server.ConnectionsAccepted();
    Click(add);
    EXPECT_EQ(server.ConnectionsAccepted(), asked);
    SelectRow(account->FriendsOfView()->ListView(), 1);
    Click(add);
    EXPECT_EQ(LastBody(),
              std::string("mode=editfriends&editfriend_add_1_user=carol&ver=1") + kCommonKeys);
    EXPECT_EQ(Friends(), (Rows{{"alice", false}, {"bob", false}, {"carol", false}}));
    EXPECT_EQ(FriendsOf(), (Rows{{"bob", true}, {"carol", true}}));
}

// The background check for friends' new entries runs from the log-on on, its status shows on
// the Friends tab, and the log-off and the quit end it at once: its first ask is a minute away,
// and a quit that waited for it would take that minute.
TEST_F(AccountManagerTest, TheFriendsCheckRunsWhileLoggedOnAndEndsAtOnce) {
    EXPECT_GE(find_thread("FriendsCheck"), 0) << "no check after the log-on";
    Open();
    BMessage status(kMsgFriendsCheckStatus);
    status.AddString(kCheckStateField, "nothing new");
    status.AddString(kCheckNextField, "next look in 2 minutes");
    account->PostMessage(&status);
    Settle(account);
    auto shown = [this] {
        BAutolock lock(account);
        DLViewFriends* friends = account->FriendsView();
        return std::string(friends->CheckStateView()->Text()) + "|" +
               friends->CheckNextView()->Text();
    };
    EXPECT_EQ(shown(), "nothing new|next look in 2 minutes");
    ASSERT_EQ(WindowSnapshot::SavePng(account, SnapshotPath("account-check-status").c_str()), B_OK);

    harness.Post(kMsgLogOff);
    harness.OnAppThread([] {});
    EXPECT_LT(find_thread("FriendsCheck"), 0) << "the log-off left the check running";
    Settle(account);
    EXPECT_EQ(shown(), "|") << "the status outlived the log-off";

    LogOn();
    ASSERT_GE(find_thread("FriendsCheck"), 0);
    harness.Post(B_QUIT_REQUESTED);
    EXPECT_TRUE(harness.WaitForEnd(std::chrono::seconds(20))) << "the quit waited for the check";
}
