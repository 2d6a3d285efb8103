// The Account Manager's History tab with real widgets on the offscreen platform, filled from
// the journal test server over real sockets: its views, the rows the fill thread lists,
// choosing a journal, the messages that open a row in the Event Editor, and fills that overlap.
#include <QAbstractScrollArea>
#include <QImage>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AlertTestSupport.h"
#include "BFont.h"
#include "BListView.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BPopUpMenu.h"
#include "BScrollView.h"
#include "BStringView.h"
#include "BTabView.h"
#include "BubbleHelper.h"
#include "ControlTestWindow.h"
#include "DLAccount.h"
#include "DLViewHistory.h"
#include "ExchangeSender.h"
#include "HistoryListItem.h"
#include "JournalTestServer.h"
#include "MessageCodes.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowsTestSupport.h"

namespace {

constexpr char kFillThread[] = "DLViewHistory::FillList";
// What every fill request sends before the keys every request carries.
constexpr char kOwnListBody[] =
    "mode=getevents&truncate=60&selecttype=lastn&howmany=50&lineendings=unix&ver=1";
constexpr char kTeamListBody[] =
    "mode=getevents&truncate=60&selecttype=lastn&howmany=50&lineendings=unix"
    "&usejournal=team%5Fnotes&ver=1";
const std::string kClientKeys = "&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61";

using Rows = std::vector<std::pair<std::string, std::string>>;  // text, item id

class HistoryTabTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(server.Start(), B_OK);
        sender->host.serverHost = "127.0.0.1:" + std::to_string(server.Port());
        window = new DLAccount(sender, &help);
        view = window->HistoryView();
        window->Show();
    }
    void TearDown() override {
        JoinThreads();
        QuitWindow(window);
    }

    // Selects a tab as a click on it does, in the window thread.
    void SelectTab(int32 index) {
        BAutolock lock(window);
        window->TabView()->Select(index);
    }
    void ShowFriends() { SelectTab(0); }
    // Shows the History tab and waits until the fill it starts is over.
    void ShowHistory() {
        SelectTab(2);
        JoinThreads();
    }
    static void JoinThreads() {
        thread_id thread;
        while ((thread = find_thread(kFillThread)) >= 0) {
            status_t result;
            wait_for_thread(thread, &result);
        }
    }

    Rows ListedRows() {
        BAutolock lock(window);
        Rows rows;
        BListView* list = view->ListView();
        for (int32 i = 0; i < list->CountItems(); i++) {
            auto* row = static_cast<HistoryListItem*>(list->ItemAt(i));
            rows.emplace_back(row->Text(), row->ItemId());
        }
        return rows;
    }
    std::vector<std::string> Labels() {
        BAutolock lock(window);
        std::vector<std::string> labels;
        for (int32 i = 0; i < view->JournalMenu()->CountItems(); i++)
            labels.push_back(view->JournalMenu()->ItemAt(i)->Label());
        return labels;
    }
    std::string Selected() {
        BAutolock lock(window);
        return view->SelectedJournal();
    }
    // "newj" as the log-on hands it over, on this thread.
    void AddJournal(const char* journal) {
        BMessage message(kMsgNewJournal);
        message.AddString("usejournal", journal);
        view->MessageReceived(&message);
    }
    // A journal item invoked as the menu invokes it; its "hsel" reaches the window. Returns once
    // the fill it starts is over, unless told not to wait.
    void Choose(const char* label, bool wait = true) {
        {
            BAutolock lock(window);
            BMenuItem* item = view->JournalMenu()->FindItem(label);
            ASSERT_NE(item, nullptr) << label;
            ASSERT_EQ(item->Invoke(), B_OK);
        }
        Settle();
        if (wait) JoinThreads();
    }
    // Returns once the window has handled everything posted to it before.
    void Settle() {
        BMessage ping(kMsgNothing), reply;
        BMessenger(window).SendMessage(&ping, &reply);
    }

    std::string LastBody() {
        EXPECT_TRUE(server.WaitForRequests(server.ConnectionsAccepted(), std::chrono::seconds(10)));
        // The server records a connection's request when the client has closed it, and the
        // thread of an earlier connection may record after a later one's.
        std::vector<std::string> requests = server.RequestsInArrivalOrder();
        if (requests.empty()) return "";
        const size_t start = requests.back().find("\r\n\r\n");
        return start == std::string::npos ? "" : requests.back().substr(start + 4);
    }

    // The point of row index in the list's scrolling widget.
    QPoint RowPoint(int32 index) {
        BAutolock lock(window);
        BRect frame = view->ListView()->ItemFrame(index);
        return QPoint(20, int(frame.top + frame.Height() / 2));
    }
    QWidget* ListViewport() {
        return static_cast<QAbstractScrollArea*>(view->ListView()->_Widget()->Content())
            ->viewport();
    }

    RunningApp app;
    JournalTestServer server;
    std::shared_ptr<ExchangeSender> sender = std::make_shared<ExchangeSender>();
    BubbleHelper help;
    DLAccount* window = nullptr;
    DLViewHistory* view = nullptr;
};

const Rows kOwnRows = {{"An entry without a subject & with 100% symbols.", "2"},
                       {"Hello, journal!\nA second line.", "1"}};

}  // namespace

TEST_F(HistoryTabTest, IsBuiltAsTheTableSaysOnItsFirstAttachOnly) {
    {
        BAutolock lock(window);
        ExpectView(view, {"History", BRect(5, 5, 348, 217), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                          B_WILL_DRAW | B_NAVIGABLE});
        EXPECT_EQ(view->ViewColor(), (rgb_color{216, 216, 216, 255}));
        // No children before the tab is first shown.
        EXPECT_EQ(view->CountChildren(), 0);
        BPopUpMenu* menu = view->JournalMenu();
        EXPECT_TRUE(menu->IsRadioMode());
        EXPECT_TRUE(menu->IsLabelFromMarked());
        EXPECT_EQ(menu->Layout(), B_ITEMS_IN_COLUMN);
        EXPECT_STREQ(menu->Name(), "Journals");
        ASSERT_EQ(menu->CountItems(), 1);
        EXPECT_STREQ(menu->ItemAt(0)->Label(), "default");
        EXPECT_TRUE(menu->ItemAt(0)->IsMarked());
        EXPECT_EQ(menu->ItemAt(0)->Command(), kMsgHistoryJournalChosen);
    }
    ShowHistory();
    ShowFriends();
    ShowHistory();

    BAutolock lock(window);
    constexpr uint32 kTopLeft = B_FOLLOW_LEFT | B_FOLLOW_TOP;
    constexpr uint32 kFlags = B_WILL_DRAW | B_NAVIGABLE;
    // The scroll view wraps the list (7, 47, 319, 208) with a fancy border and a vertical bar.
    ExpectChildren(view, {{"View", BRect(5, 45, 335, 210), kTopLeft, kFlags},
                          {"StringView", BRect(7, 3, 331, 15), kTopLeft, kFlags},
                          {"journalText", BRect(7, 20, 80, 39), kTopLeft, kFlags},
                          {"journalField", BRect(85, 20, 168, 39), kTopLeft, kFlags}});
    auto* scroll = static_cast<BScrollView*>(view->ChildAt(0));
    EXPECT_TRUE(scroll->HasScrollBar(B_VERTICAL));
    EXPECT_FALSE(scroll->HasScrollBar(B_HORIZONTAL));
    EXPECT_EQ(scroll->Border(), B_FANCY_BORDER);
    BListView* list = view->ListView();
    EXPECT_EQ(scroll->Target(), list);
    ExpectView(list, {"listview", BRect(2, 2, 314, 163), B_FOLLOW_ALL_SIDES,
                      B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW});
    EXPECT_EQ(list->ListType(), B_SINGLE_SELECTION_LIST);
    EXPECT_EQ(list->InvocationCommand(), kMsgEditEvent);
    EXPECT_EQ(list->DrawingMode(), B_OP_OVER);
    BFont font, bold(be_bold_font);
    list->GetFont(&font);
    bold.SetSize(12);
    EXPECT_EQ(font, bold);
    BLooper* looper = nullptr;
    EXPECT_EQ(list->Target(&looper), view);
    EXPECT_STREQ(static_cast<BStringView*>(view->ChildAt(1))->Text(),
                 "This is the list of your past entries, you can edit or delete them");
    EXPECT_STREQ(static_cast<BStringView*>(view->ChildAt(2))->Text(), "Journal to Edit:");
    auto* field = static_cast<BMenuField*>(view->ChildAt(3));
    EXPECT_STREQ(field->Label(), "Access");
    EXPECT_EQ(field->Divider(), 0);
    EXPECT_EQ(field->Menu(), view->JournalMenu());
    EXPECT_STREQ(field->MenuItem()->Label(), "default");
    EXPECT_STREQ(help.GetHelp(field),
                 "Journal you wish to edit. (Remember: Even though you can see everyone's posts, "
                 "you can only edit posts from you)");
}

// Every showing of the tab lists the entries anew: the list is replaced, never added to.
TEST_F(HistoryTabTest, EachShowingListsTheLatestEntriesAnew) {
    ShowHistory();
    EXPECT_EQ(ListedRows(), kOwnRows);
    EXPECT_EQ(LastBody(), kOwnListBody + kClientKeys);
    {
        BAutolock lock(window);
        view->ListView()->Select(0);
    }
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("history-tab").c_str()), B_OK);

    const size_t before = server.ConnectionsAccepted();
    ShowFriends();
    ShowHistory();
    EXPECT_EQ(server.ConnectionsAccepted(), before + 1);
    EXPECT_EQ(ListedRows(), kOwnRows);
}

TEST_F(HistoryTabTest, RowsDrawThemselves) {
    ShowHistory();
    BRect rows[2];
    {
        BAutolock lock(window);
        view->ListView()->Select(1);
        for (int32 i = 0; i < 2; i++)
            rows[i] = view->ListView()
                          ->ConvertToScreen(view->ListView()->ItemFrame(i))
                          .OffsetByCopy(-window->Frame().left, -window->Frame().top);
    }
    const std::string path = SnapshotPath("history-rows");
    ASSERT_EQ(WindowSnapshot::SavePng(window, path.c_str()), B_OK);
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    auto color = [&](int x, int y) {
        QColor pixel = image.pixelColor(x, y);
        return rgb_color{uint8(pixel.red()), uint8(pixel.green()), uint8(pixel.blue()), 255};
    };
    const BRect selected = rows[1];
    EXPECT_EQ(color(int(selected.right) - 3, int(selected.top) + 3),
              (rgb_color{180, 210, 255, 255}));
    EXPECT_EQ(color(int(rows[0].right) - 3, int(rows[0].top) + 3), (rgb_color{255, 255, 255, 255}));
    // A dotted outline: black takes turns with the background along the top edge.
    const int top = int(selected.top);
    EXPECT_NE(color(int(selected.left) + 10, top) == (rgb_color{0, 0, 0, 255}),
              color(int(selected.left) + 11, top) == (rgb_color{0, 0, 0, 255}));
    // The text starts 2 pixels in, its first letter ("A", "H") standing on the line 3 pixels
    // above the row's bottom.
    auto dark = [&](int x, int y) {
        QColor pixel = image.pixelColor(x, y);
        return pixel.red() < 110 && pixel.green() < 110 && pixel.blue() < 110;
    };
    for (BRect row : rows) {
        int left = 1000;
        for (int y = int(row.top) + 1; y < int(row.bottom); y++)
            for (int x = int(row.left) + 1; x < int(row.right); x++)
                if (dark(x, y)) left = std::min(left, x);
        EXPECT_GE(left, int(row.left) + 2);
        EXPECT_LE(left, int(row.left) + 3);
        int baseline = -1;
        for (int y = int(row.top) + 1; y < int(row.bottom); y++)
            for (int x = left; x < left + 5; x++)
                if (dark(x, y)) baseline = y;
        EXPECT_GE(baseline, int(row.bottom) - 4);
        EXPECT_LE(baseline, int(row.bottom) - 3);
    }
}

// Texts are decoded as values are, item ids kept as sent; a refusal without a text still lists,
// and without "success" or a count nothing is listed.
TEST_F(HistoryTabTest, TheRowsAreWhatTheReplyLists) {
    struct Case {
        const char* name;
        JournalService::Pairs reply;
        Rows rows;
    } cases[] = {
        {"decoded",
         {{"success", "OK"},
          {"events_count", "2"},
          {"events_1_itemid", "7%21"},
          {"events_1_event", "a+b%21c"},
          {"events_2_itemid", "8"}},
         {{"a b!c", "7%21"}, {"", "8"}}},
        {"refused without errmsg",
         {{"success", "FAIL"}, {"events_count", "1"}, {"events_1_itemid", "5"}},
         {{"", "5"}}},
        {"no success", {{"events_count", "1"}, {"events_1_itemid", "5"}}, {}},
        {"no count", {{"success", "OK"}, {"events_1_itemid", "5"}}, {}},
        // The count's leading digits; it is trusted only as far as the reply goes, and a row
        // without an item id is left out.
        {"count 3x",
         {{"success", "OK"},
          {"events_count", "3x"},
          {"events_1_event", "no id"},
          {"events_2_itemid", "2"},
          {"events_3_itemid", "3"},
          {"events_4_itemid", "4"}},
         {{"", "2"}, {"", "3"}}},
        {"count of a billion", {{"success", "OK"}, {"events_count", "999999999"}}, {}},
        {"count without digits", {{"success", "OK"}, {"events_count", "x1"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.QueueScriptedReply(c.reply);
        ShowFriends();
        ShowHistory();
        EXPECT_EQ(ListedRows(), c.rows);
    }
    EXPECT_EQ(ShownAlert(be_app), nullptr);
}

// A refusal with a text is shown in a stop alert, which blocks the fill thread only: the window
// goes on meanwhile, and the list stays empty.
TEST_F(HistoryTabTest, ARefusalWithAnErrorIsShownAndLeavesTheListEmpty) {
    ShowHistory();
    server.QueueScriptedReply({{"success", "FAIL"},
                               {"errmsg", "Client error"},
                               {"events_count", "1"},
                               {"events_1_itemid", "5"}});
    ShowFriends();
    SelectTab(2);
    ASSERT_TRUE(WaitUntil([] { return ShownAlert(be_app) != nullptr; }));
    Settle();
    EXPECT_EQ(ListedRows(), Rows());
    DismissAlert(be_app, "", "Client error");
    JoinThreads();
    EXPECT_EQ(ListedRows(), Rows());

    // Without an answer the list stays empty too; the exchange shows its own alert.
    server.QueueBehaviour(JournalTestServer::Behaviour::kCloseWithoutAnswer);
    ShowFriends();
    ShowHistory();
    EXPECT_EQ(ListedRows(), Rows());
    ASSERT_EQ(sender->host.Alerts().size(), 1u);
}

TEST_F(HistoryTabTest, ChoosingAJournalListsItsEntries) {
    AddJournal("team_notes");
    AddJournal("default");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"default", "team_notes", "default"}));
    ShowHistory();

    Choose("team_notes");
    EXPECT_EQ(Selected(), "team_notes");
    EXPECT_EQ(LastBody(), kTeamListBody + kClientKeys);
    EXPECT_EQ(ListedRows(), (Rows{{"A note in the team journal.", "3"}}));
    {
        BAutolock lock(window);
        auto* field = static_cast<BMenuField*>(view->ChildAt(3));
        EXPECT_STREQ(field->MenuItem()->Label(), "team_notes");
    }

    // A journal named exactly "default" is the user's own.
    {
        BAutolock lock(window);
        ASSERT_EQ(view->JournalMenu()->ItemAt(2)->Invoke(), B_OK);
    }
    Settle();
    JoinThreads();
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(LastBody(), kOwnListBody + kClientKeys);
    EXPECT_EQ(ListedRows(), kOwnRows);

    // An "hsel" without a source keeps the journal and lists again.
    Choose("team_notes");
    const size_t before = server.ConnectionsAccepted();
    window->PostMessage(kMsgHistoryJournalChosen);
    Settle();
    JoinThreads();
    EXPECT_EQ(server.ConnectionsAccepted(), before + 1);
    EXPECT_EQ(Selected(), "team_notes");
}

// Invoking a row sends "cled" and then "ehev" with its item id, and "usejournal" only for
// another journal; with no row selected nothing is sent.
TEST_F(HistoryTabTest, InvokingARowAsksTheApplicationToOpenIt) {
    AddJournal("team_notes");
    ShowHistory();
    {
        BAutolock lock(window);
        view->ListView()->Invoke();
    }
    Settle();
    EXPECT_TRUE(app.log.Codes().empty());

    // The row's place is read under the window's lock here, not on the GUI thread, which must
    // never wait for a window: the window's thread may be waiting for it.
    const QPoint row = RowPoint(1);
    GuiThread::Call([&] { QTest::mouseDClick(ListViewport(), Qt::LeftButton, {}, row); });
    ASSERT_EQ(app.log.WaitFor(2), (std::vector<std::string>{"cled", "ehev"}));
    BMessage edit = app.log.MessageAt(1);
    const char* itemId = nullptr;
    EXPECT_EQ(edit.FindString("itemid", &itemId), B_OK);
    EXPECT_STREQ(itemId, "1");
    EXPECT_FALSE(edit.HasString("usejournal"));

    Choose("team_notes");
    {
        BAutolock lock(window);
        view->ListView()->Select(0);
    }
    GuiThread::Call([&] {
        FocusOn(view->ListView()->_Widget());
        QTest::keyClick(view->ListView()->_Widget(), Qt::Key_Return);
    });
    ASSERT_EQ(app.log.WaitFor(4).size(), 4u);
    edit = app.log.MessageAt(3);
    EXPECT_EQ(app.log.Codes()[2], "cled");
    EXPECT_EQ(edit.FindString("itemid", &itemId), B_OK);
    EXPECT_STREQ(itemId, "3");
    const char* journal = nullptr;
    EXPECT_EQ(edit.FindString("usejournal", &journal), B_OK);
    EXPECT_STREQ(journal, "team_notes");
}

// A tab switch and a journal choice in quick succession: only the newest fill's rows reach the
// list, whichever answer comes last; emptying the list drops the fills still running.
TEST_F(HistoryTabTest, OnlyTheNewestFillReachesTheList) {
    AddJournal("team_notes");
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    SelectTab(2);
    ASSERT_TRUE(server.WaitForHeld(1, std::chrono::seconds(10)));
    Choose("team_notes", false);
    ASSERT_TRUE(WaitUntil([&] {
        return ListedRows() == Rows{{"A note in the team journal.", "3"}};
    }));
    server.ReleaseHeld();
    JoinThreads();
    EXPECT_EQ(ListedRows(), (Rows{{"A note in the team journal.", "3"}}));

    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    ShowFriends();
    SelectTab(2);
    ASSERT_TRUE(server.WaitForHeld(1, std::chrono::seconds(10)));
    {
        BAutolock lock(window);
        view->EmptyList();
    }
    server.ReleaseHeld();
    JoinThreads();
    EXPECT_EQ(ListedRows(), Rows());
}

// Each log-on's journals replace the previous log-on's; a journal chosen among them is chosen
// again when the new log-on brings it, and otherwise gives way to "default".
TEST_F(HistoryTabTest, ALogOnReplacesTheJournalsOfThePreviousOne) {
    AddJournal("club");
    AddJournal("team_notes");
    ShowHistory();
    Choose("team_notes");

    view->ForgetJournals();
    EXPECT_EQ(Labels(), std::vector<std::string>{"default"});
    EXPECT_EQ(Selected(), "");
    AddJournal("team_notes");
    AddJournal("other");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"default", "team_notes", "other"}));
    EXPECT_EQ(Selected(), "team_notes");
    {
        BAutolock lock(window);
        EXPECT_TRUE(view->JournalMenu()->FindItem("team_notes")->IsMarked());
    }

    view->ForgetJournals();
    AddJournal("other");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"default", "other"}));
    EXPECT_EQ(Selected(), "");
    BAutolock lock(window);
    EXPECT_TRUE(view->JournalMenu()->ItemAt(0)->IsMarked());
    EXPECT_STREQ(static_cast<BMenuField*>(view->ChildAt(3))->MenuItem()->Label(), "default");
}
