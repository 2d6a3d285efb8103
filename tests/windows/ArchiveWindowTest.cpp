// The Archive window with real widgets on the offscreen platform, syncing from the journal test
// server over real sockets into a real archive file: the first opening after a log-on, the list
// narrowed at every keystroke, opening a row, stopping a sync, the journal chooser, a saved
// entry synced in, searching with the server gone, and a log-off.
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AlertTestSupport.h"
#include "ArchiveListItem.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BListView.h"
#include "BMenuBar.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BPopUpMenu.h"
#include "BStatusBar.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "ControlTestWindow.h"
#include "DLArchiveWindow.h"
#include "DLExportWindow.h"
#include "ExchangeSender.h"
#include "FolderPanel.h"
#include "JournalArchive.h"
#include "JournalTestServer.h"
#include "MessageCodes.h"
#include "TestDirectories.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowsTestSupport.h"

namespace {

// With the demo account's two own entries and the lake entry this makes 303 in the user's journal.
// That is more than the 200 rows the window lists, and enough to spread a sync over four listing
// pages of a hundred.
constexpr int kGenerated = 300;
constexpr char kLakeText[] = "We walked down to the lake before breakfast.";

JournalAccount ArchiveAccount() {
    JournalAccount account = JournalAccount::Demo();
    account.AddGenerated(kGenerated);
    // Added after the generated entries, so it takes the id that follows theirs. Its date makes it
    // the newest entry, and the tests count on finding it in the first row.
    account.entries.push_back(
        {account.nextItemId++, "", "2024-06-01 08:00:00", "Morning walk", kLakeText});
    return account;
}

// A copy of what a list row holds, so that a test can compare rows without the window's lock and
// after a new search has replaced them.
struct Row {
    std::string itemId;
    std::string subject;
    std::string excerpt;
};

class ArchiveWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(server.Start(), B_OK);
        // The port is known only once the server has started, so this must follow Start.
        sender->host.serverHost = "127.0.0.1:" + std::to_string(server.Port());
        path = TestDirectories::Current().Root() + "/window.archive";
        // The file's name is fixed, and an archive left from before would turn a first sync into a
        // later one with fewer requests. SQLite keeps its write-ahead log in the "-wal" and "-shm"
        // files beside the database, so they have to go with it. A file that does not exist makes
        // unlink fail, which is fine.
        for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
        window = new DLArchiveWindow(sender);
    }
    void TearDown() override {
        // The order matters. Running work is ended first while the window can still take its
        // reports, then the window quits, and the last join catches threads that outlived it,
        // before the server and the application are destroyed with the fixture.
        Quiet();
        QuitWindow(window);
        JoinThreads();
    }

    static void JoinThreads() {
        // Threads are found by name, so these must be the names the windows give their threads.
        // One renamed or added elsewhere would go unnoticed here, and Quiet would return too
        // early.
        for (const char* name : {"DLArchiveWindow::Sync", "DLArchiveWindow::Search",
                                 "DLArchiveWindow::Texts", "DLExportWindow::Export"}) {
            thread_id thread;
            // Several threads can bear one name, so the search is repeated until find_thread
            // returns an error, which is negative. A thread that ends between the two calls just
            // makes the wait fail, and the next search moves on.
            while ((thread = find_thread(name)) >= 0) {
                status_t result;
                wait_for_thread(thread, &result);
            }
        }
    }
    // Returns once the window has handled everything posted to it before.
    void Settle() {
        // The window handles its messages in order, so the reply comes after whatever was queued
        // earlier. The caller must not hold the window's lock, or the window could not answer and
        // this would wait forever.
        BMessage ping(kMsgNothing), reply;
        BMessenger(window).SendMessage(&ping, &reply);
    }
    // Waits until no sync runs and every search has shown its rows.
    void Quiet() {
        // A thread that ends may leave a report in the window's queue, and handling that report
        // may start another thread, as a finished sync leads to a new listing. One join and one
        // Settle would miss such a chain, so they are repeated.
        for (int round = 0; round < 3; round++) {
            JoinThreads();
            Settle();
        }
        // A failed ASSERT leaves only this function; the test that called Quiet goes on, with the
        // failure recorded. The joins after it cover a search started by the last report of the
        // sync.
        ASSERT_TRUE(WaitUntil([&] {
            BAutolock lock(window);
            return !window->IsSyncing();
        }));
        JoinThreads();
        Settle();
        JoinThreads();
    }
    // The log-on's archive and the user's opening of the window, as the application does them.
    void OpenAfterLogOn() {
        // The archive has to be set before Opened, which starts the first sync of a log-on.
        // Without an archive Opened only asks the user to log on, as the first test below shows.
        // Tests that must act during the sync make these calls themselves and leave out Quiet.
        window->SetArchive(path);
        window->Show();
        window->Opened();
        Quiet();
    }
    void Type(const char* text) {
        GuiThread::Call([&] {
            auto* field =
                static_cast<QLineEdit*>(window->SearchField()->TextView()->_Widget()->Content());
            // The keys go to the line edit inside the view's widget, which needs the focus. They
            // are added to what the field already holds, so a test that wants a fresh search
            // clears the field first.
            FocusOn(field);
            QTest::keyClicks(field, text);
        });
        // The keystrokes' messages have to be handled before Quiet looks for search threads, or it
        // might find none and return before the search began.
        Settle();
        Quiet();
    }
    void Press(uint32 code) {
        // Sends the button's or menu's message straight to the window. On return the message has
        // been handled, but a sync or search that it started may still run; callers wait for that
        // with Quiet.
        BMessage message(code);
        BMessenger(window).SendMessage(&message);
        Settle();
    }
    std::vector<Row> Rows() {
        BAutolock lock(window);
        std::vector<Row> rows;
        for (int32 i = 0; i < window->ListView()->CountItems(); i++) {
            auto* row = static_cast<ArchiveListItem*>(window->ListView()->ItemAt(i));
            rows.push_back({row->ItemId(), row->Subject(), row->Excerpt()});
        }
        return rows;
    }
    std::string Status() {
        BAutolock lock(window);
        return window->StatusView()->Text();
    }
    std::string ButtonLabel() {
        BAutolock lock(window);
        return window->SyncButton()->Label();
    }
    size_t RequestCount() {
        // Waits until as many requests have been read as connections were accepted, so that one
        // still on its way in is counted as well. It is an EXPECT because ASSERT cannot be used in
        // a function that returns a value.
        EXPECT_TRUE(server.WaitForRequests(server.ConnectionsAccepted(), std::chrono::seconds(10)));
        return server.Requests().size();
    }

    RunningApp app;
    // A fresh server and account for each test, so an entry edited in one test is unchanged in the
    // next. It outlives the window, which TearDown quits before the members are destroyed.
    JournalTestServer server{ArchiveAccount()};
    std::shared_ptr<ExchangeSender> sender = std::make_shared<ExchangeSender>();
    std::string path;
    DLArchiveWindow* window = nullptr;
};

// Ids 1 to 3 belong to the demo account, the generated entries take 4 to 303, and the lake entry
// gets 304.
const std::string kLakeId = std::to_string(4 + kGenerated);

TEST_F(ArchiveWindowTest, BeforeALogOnItAsksForOneAndSyncsNothing) {
    window->Show();
    window->Opened();
    // The Sync button is tried as well, since neither opening the window nor asking for a sync may
    // reach the server before a log-on.
    Press(kMsgArchiveSync);
    Quiet();
    {
        BAutolock lock(window);
        EXPECT_STREQ(window->Title(), "Archive");
        EXPECT_EQ(window->Bounds(), BRect(0, 0, 520, 397));
        // The views lie below the menu bar, whose File menu exports.
        EXPECT_EQ(window->ChildAt(0)->Frame(), BRect(0, 17, 520, 397));
        auto* bar = dynamic_cast<BMenuBar*>(window->FindView("MenuBar"));
        // The cast yields null when the view is missing or of another kind; stopping here keeps
        // the lines below from going through a null pointer.
        ASSERT_NE(bar, nullptr);
        BMenuItem* exportItem = bar->SubmenuAt(0)->ItemAt(0);
        EXPECT_STREQ(bar->SubmenuAt(0)->Name(), "File");
        EXPECT_STREQ(exportItem->Label(), "Export…");
        EXPECT_EQ(exportItem->Shortcut(), 'E');
        EXPECT_EQ(exportItem->Message()->what, kMsgArchiveExport);
        constexpr uint32 kFlags = B_WILL_DRAW | B_NAVIGABLE;
        constexpr uint32 kBottom = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM;
        // The frames are relative to the view below the menu bar, so the 17 pixels of the bar are
        // not in them.
        ExpectChildren(
            window->ChildAt(0),
            {{"search", BRect(8, 9, 300, 28), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, kFlags},
             {"journalText", BRect(312, 11, 362, 26), B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW},
             {"journalField", BRect(364, 9, 512, 28), B_FOLLOW_RIGHT | B_FOLLOW_TOP, kFlags},
             {"showDeleted", BRect(8, 34, 240, 52), B_FOLLOW_LEFT | B_FOLLOW_TOP, kFlags},
             {"export", BRect(432, 30, 512, 55), B_FOLLOW_RIGHT | B_FOLLOW_TOP, kFlags},
             {"View", BRect(8, 58, 512, 316), B_FOLLOW_ALL_SIDES, kFlags},
             {"status", BRect(8, 322, 512, 340), kBottom, B_WILL_DRAW},
             {"progress", BRect(8, 345, 424, 372), kBottom, B_WILL_DRAW},
             {"Button", BRect(432, 347, 512, 372), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kFlags}});
        EXPECT_TRUE(window->ProgressBar()->IsHidden());
        EXPECT_STREQ(window->JournalField()->Menu()->ItemAt(0)->Label(), "default");
    }
    EXPECT_EQ(Status(), "Log on to keep your journal on this machine.");
    EXPECT_EQ(ButtonLabel(), "Sync");
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(RequestCount(), 0u);
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("archive-before-log-on").c_str()), B_OK);
}

TEST_F(ArchiveWindowTest, TheFirstOpeningAfterALogOnSyncsAndListsTheNewestFirst) {
    window->SetArchive(path);
    // Setting the archive sends nothing by itself; it is the opening that syncs.
    EXPECT_EQ(RequestCount(), 0u);
    OpenAfterLogOn();
    const size_t synced = RequestCount();
    // The 303 changes come in pages of 100, 100, 100 and 3.
    EXPECT_EQ(synced, 8u);  // four listings of a hundred changes, four fetches
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), size_t(DLArchiveWindow::kShownRows));
    EXPECT_EQ(rows[0].itemId, kLakeId);
    EXPECT_EQ(rows[0].subject, "Morning walk");
    EXPECT_EQ(rows[0].excerpt, kLakeText);
    EXPECT_EQ(rows[1].itemId, "2");
    // The time of the sync varies from run to run, so the text is compared only up to the first
    // two digits of the year.
    EXPECT_TRUE(Status().starts_with("303 entries, the newest 200 shown · last synced 20"))
        << Status();
    EXPECT_EQ(ButtonLabel(), "Sync");
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("archive-synced").c_str()), B_OK);
    // Opened again in the same log-on, it only lists.
    window->Opened();
    Quiet();
    EXPECT_EQ(RequestCount(), synced);
}

TEST_F(ArchiveWindowTest, TypingNarrowsTheListAtEveryKeystroke) {
    OpenAfterLogOn();
    // The largest value there is, so the first letter's result passes and becomes the bound for
    // the next.
    size_t before = SIZE_MAX;
    for (const char* typed : {"m", "o", "r"}) {
        // Each call adds one letter to the field, so the searches are for "m", "mo" and "mor", and
        // a longer word may not match more rows than a shorter one.
        Type(typed);
        const size_t shown = Rows().size();
        EXPECT_LE(shown, before) << typed;
        before = shown;
    }
    {
        BAutolock lock(window);
        window->SearchField()->SetText("");
    }
    Type("lake");
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].itemId, kLakeId);
    EXPECT_TRUE(Status().starts_with("1 of 303 entries match · last synced")) << Status();
    {
        BAutolock lock(window);
        auto* row = static_cast<ArchiveListItem*>(window->ListView()->ItemAt(0));
        // The row knows which words to mark, here the very word that was typed.
        EXPECT_EQ(row->MarkedWords(), std::vector<std::string>{"lake"});
        EXPECT_EQ(row->Date(), "2024-06-01 08:00");
        EXPECT_STREQ(row->AccessibleText(),
                     (std::string("2024-06-01 08:00, Morning walk: ") + kLakeText).c_str());
    }
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("archive-search").c_str()), B_OK);
    // The field now reads "lake nowhere". An entry has to match both words, so the one row found
    // before goes away.
    Type(" nowhere");
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Status().starts_with("0 of 303 entries match · last synced")) << Status();
}

// A common word's matches are counted no further than the cap, and the status line says so.
TEST_F(ArchiveWindowTest, ManyMatchesAreToldAsMoreThanTheCap) {
    OpenAfterLogOn();
    {
        // The test opens the same archive file a second time, beside the window's own use of it,
        // and closes it at the end of the block, before the search.
        std::unique_ptr<JournalArchive> archive;
        ASSERT_EQ(JournalArchive::Open(path, &archive), B_OK);
        std::vector<SyncedEvent> events;
        // The 1,200 matches exceed the cap of 1,000, and with the 303 synced entries they make the
        // 1,503 of the status line. Ids from 100000 up do not meet the synced ones, and each text
        // ends in its own id, so an excerpt put into the wrong row would be noticed.
        for (int i = 0; i < 1200; i++)
            events.push_back({100000 + i, "2020-01-01 10:00:00", "",
                              "a quokka seen again, " + std::to_string(100000 + i)});
        ASSERT_EQ(archive->StoreEntries("", events), B_OK);
    }
    Type("quo");
    EXPECT_EQ(Rows().size(), size_t(DLArchiveWindow::kShownRows));
    EXPECT_TRUE(
        Status().starts_with("1,000+ of 1,503 entries match, the newest 200 shown · last synced"))
        << Status();
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("archive-capped").c_str()), B_OK);

    // Only the rows on screen were marked and excerpted; rows scrolled into view get theirs,
    // each its own entry's.
    const auto excerpt = [&](int32 index) {
        BAutolock lock(window);
        auto* row = static_cast<ArchiveListItem*>(window->ListView()->ItemAt(index));
        return row->Excerpt();
    };
    const auto made = [&](int32 index) {
        BAutolock lock(window);
        auto* row = static_cast<ArchiveListItem*>(window->ListView()->ItemAt(index));
        // Both halves matter: the excerpt has to end in this row's own id, and the whole word is
        // marked although only "quo" was typed.
        return row->Excerpt() == std::string("a quokka seen again, ") + row->ItemId() &&
               row->MarkedWords() == std::vector<std::string>{"quokka"};
    };
    EXPECT_TRUE(made(0));
    // Row 150 lies below the visible part, so its excerpt is still empty.
    EXPECT_EQ(excerpt(150), "");
    std::string itemId;
    {
        BAutolock lock(window);
        BListView* list = window->ListView();
        // Puts row 150 at the top of the view, which brings it and the rows after it on screen.
        list->ScrollTo(0, list->ItemFrame(150).top);
        itemId = static_cast<ArchiveListItem*>(list->ItemAt(150))->ItemId();
    }
    // The excerpts are filled in some time after the scrolling, so they are waited for. Row 151 is
    // checked too, as two neighbours would show a mix-up that one row could hide.
    EXPECT_TRUE(WaitUntil([&] { return made(150) && made(151); }));
    // Row 199 is still out of view, so scrolling filled in the rows it reached and not the whole
    // list.
    EXPECT_EQ(excerpt(199), "");
    {
        BAutolock lock(window);
        EXPECT_EQ(window->ListView()->ItemAt(150)->AccessibleText(),
                  "2020-01-01 10:00: a quokka seen again, " + itemId);
    }
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("archive-scrolled").c_str()), B_OK);
}

// An entry's tags show at the end of its first line, as many as fit, and a search finds its
// entries by them.
TEST_F(ArchiveWindowTest, RowsShowTheirEntrysTagsAndATagFindsThem) {
    OpenAfterLogOn();
    {
        std::unique_ptr<JournalArchive> archive;
        ASSERT_EQ(JournalArchive::Open(path, &archive), B_OK);
        const auto tagged = [](int64 itemId, const char* subject, std::vector<std::string> tags) {
            // The last digit of the id becomes the day, so 9001 is dated the 1st and 9003 the 3rd.
            // Newest first then puts 9003 in row 0 and 9001 in row 2. The id must not end in 0,
            // which would give day 00.
            SyncedEvent event{itemId, "2025-01-0" + std::to_string(itemId % 10) + " 10:00:00",
                              subject, "Up on the hill by the old wall, with a view of the sea."};
            event.properties.tags = std::move(tags);
            return event;
        };
        ASSERT_EQ(archive->StoreEntries(
                      "", {tagged(9001, "A few", {"hillwalk", "sea"}),
                           tagged(9002,
                                  "A subject long enough to reach the tags at the end of "
                                  "its line, and then some more words",
                                  {"hillwalk", "weather", "photos"}),
                           tagged(9003, "Many",
                                  {"hillwalk", "one", "two", "three", "four", "five", "six",
                                   "seven", "eight", "nine"})}),
                  B_OK);
    }
    // Subjects and texts contain "hill" but not "hillw", so these three entries can only be found
    // through the tag "hillwalk".
    Type("hillw");
    ASSERT_EQ(Rows().size(), 3u);
    BAutolock lock(window);
    const auto row = [&](int32 index) {
        return static_cast<ArchiveListItem*>(window->ListView()->ItemAt(index));
    };
    // Tags gives all ten in the order they were stored, however many of them fit when the row is
    // drawn.
    EXPECT_EQ(row(0)->Tags(), (std::vector<std::string>{"hillwalk", "one", "two", "three", "four",
                                                        "five", "six", "seven", "eight", "nine"}));
    EXPECT_EQ(row(1)->MarkedWords(), std::vector<std::string>{"hillwalk"});
    EXPECT_STREQ(row(2)->AccessibleText(),
                 "2025-01-01 10:00, A few, tags: hillwalk, sea: Up on the hill by the old wall, "
                 "with a view of the sea.");
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("archive-tags").c_str()), B_OK);
}

TEST_F(ArchiveWindowTest, ADoubleClickOpensTheEntryInTheEventEditor) {
    OpenAfterLogOn();
    Type("lake");
    GuiThread::Call([&] {
        auto* list = static_cast<QAbstractScrollArea*>(window->ListView()->_Widget()->Content());
        // A scroll area takes its mouse events through the viewport. The point lies in the top
        // row, and the search before has left only the lake entry there.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
    });
    ASSERT_EQ(app.log.WaitFor(2), (std::vector<std::string>{"cled", "ehev"}));
    BMessage edit = app.log.MessageAt(1);
    const char* itemId = nullptr;
    EXPECT_EQ(edit.FindString("itemid", &itemId), B_OK);
    EXPECT_EQ(std::string(itemId), kLakeId);
    // An entry of the user's own journal names no journal in the message; the team journal's test
    // below expects the field to be there.
    EXPECT_FALSE(edit.HasString("usejournal"));
}

TEST_F(ArchiveWindowTest, StopEndsASyncThatTheNextSyncCompletes) {
    window->SetArchive(path);
    window->Show();
    // The queued behaviours are used up in the order the requests come: the first listing is
    // answered, and the next two requests are held.
    server.QueueBehaviour(JournalTestServer::Behaviour::kNormal);
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    window->Opened();
    // Quiet cannot be used here, as it would wait for a sync that cannot end while the server
    // holds its answers.
    ASSERT_TRUE(server.WaitForHeld(2, std::chrono::seconds(10)));
    // The listing's second page and the first page of entries, which the server holds, went out
    // once the first listing page came; that page's report comes all the same.
    ASSERT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        return window->ProgressBar()->MaxValue() == 303;
    }));
    EXPECT_EQ(ButtonLabel(), "Stop");
    {
        BAutolock lock(window);
        EXPECT_FALSE(window->ProgressBar()->IsHidden());
        EXPECT_STREQ(window->ProgressBar()->Text(), "Listing 100 of 303");
    }
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("archive-syncing").c_str()), B_OK);
    // The one button sends the same message in both states; while a sync runs, it stops it.
    Press(kMsgArchiveSync);
    // Released only after the stop, so the held answers reach a sync that has already been told to
    // end.
    server.ReleaseHeld();
    Quiet();
    EXPECT_TRUE(Status().ends_with("· sync stopped")) << Status();
    // The answered listing and the two held requests: nothing more was sent after the stop. The
    // sync that follows must still arrive at all 303 entries.
    EXPECT_EQ(RequestCount(), 3u);
    Press(kMsgArchiveSync);
    Quiet();
    EXPECT_TRUE(Status().starts_with("303 entries, the newest 200 shown · last synced"))
        << Status();
}

TEST_F(ArchiveWindowTest, AJournalChosenIsListedAndSyncedOnce) {
    window->AddJournal("team_notes");
    OpenAfterLogOn();
    const size_t before = RequestCount();
    for (int round = 0; round < 2; round++) {
        {
            BAutolock lock(window);
            BMenuItem* item = window->JournalField()->Menu()->FindItem("team_notes");
            ASSERT_NE(item, nullptr);
            // Invoke does what choosing the item in the menu does. The same journal is chosen
            // twice, and the second time it may only be listed.
            ASSERT_EQ(item->Invoke(), B_OK);
        }
        Settle();
        Quiet();
    }
    // One listing and one fetch for the first choice, none for the second.
    EXPECT_EQ(RequestCount(), before + 2);
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].excerpt, "A note in the team journal.");
    EXPECT_TRUE(Status().starts_with("1 entry · last synced")) << Status();
    GuiThread::Call([&] {
        auto* list = static_cast<QAbstractScrollArea*>(window->ListView()->_Widget()->Content());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
    });
    ASSERT_EQ(app.log.WaitFor(2).size(), 2u);
    const BMessage edit = app.log.MessageAt(1);
    const char* journal = nullptr;
    EXPECT_EQ(edit.FindString("usejournal", &journal), B_OK);
    EXPECT_STREQ(journal, "team_notes");
}

TEST_F(ArchiveWindowTest, ASavedEntryOfASyncedJournalIsSyncedIn) {
    OpenAfterLogOn();
    window->EntryChanged("team_notes");
    Quiet();
    // Counted after the change in "team_notes", a journal not synced here, so that whatever the
    // window did for it stays out of the sum below.
    const size_t before = RequestCount();
    // The edit goes straight to the service and not through a socket, so it does not count as a
    // request. The window learns of it through EntryChanged alone.
    server.Service().Handle("mode=editevent&itemid=" + kLakeId +
                            "&event=Swans+on+the+lake&year=2024&mon=06&day=01&hour=08&min=00"
                            "&user=demo&password=demo");
    window->EntryChanged("");
    Quiet();
    // One listing that names the changed entry and one fetch for its new text, not the eight
    // requests of a first sync.
    EXPECT_EQ(RequestCount(), before + 2);
    Type("swans");
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].excerpt, "Swans on the lake");
}

TEST_F(ArchiveWindowTest, SearchingNeedsNoNetwork) {
    OpenAfterLogOn();
    // Stopped after the first sync, so what the search finds has to come from the archive file.
    server.Stop();
    Type("lake");
    EXPECT_EQ(Rows().size(), 1u);
    Press(kMsgArchiveSync);
    Quiet();
    EXPECT_TRUE(Status().ends_with("· sync failed: the server could not be reached")) << Status();
    // The failure is told once in an alert as well as on the status line, and the rows already
    // listed stay.
    EXPECT_EQ(sender->host.Alerts().size(), 1u);
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(ArchiveWindowTest, ARefusalIsShownAndKeptOnTheStatusLine) {
    sender->host.password = "wrong";
    window->SetArchive(path);
    window->Show();
    window->Opened();
    // OpenAfterLogOn is not used here, because it waits for the sync to end before it returns,
    // while this test has to answer the alert first.
    DismissAlert(be_app, "", "Invalid password");
    Quiet();
    EXPECT_EQ(Status(), "No entries yet · the server refused the sync: Invalid password");
}

TEST_F(ArchiveWindowTest, AnArchiveThatCannotBeWrittenIsToldWithItsReason) {
    // A plain file stands where a folder is needed, so creating the archive below it fails with
    // "Not a directory" for every user. A folder without write permission would not stop root.
    const std::string file = TestDirectories::Current().Root() + "/not-a-folder";
    FILE* made = fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    fclose(made);
    // OpenAfterLogOn hands this member to the window, so the changed path takes the place of the
    // one from SetUp.
    path = file + "/demo.archive";
    OpenAfterLogOn();
    EXPECT_EQ(Status(), "No entries yet · the archive cannot be written: Not a directory");
    // The archive is found unusable before the server is asked for anything.
    EXPECT_EQ(RequestCount(), 0u);
}

// A listing page that names every entry of the user's own journal as deleted.
JournalService::Pairs EverythingDeleted(int entries) {
    JournalService::Pairs page = {{"success", "OK"},
                                  {"sync_total", std::to_string(entries)},
                                  {"sync_count", std::to_string(entries)}};
    int n = 0;
    // The item ids run with a gap at 3 while n numbers the keys without one, so sync_3_item is
    // "L-4". For 303 entries the loop ends with item 304, the lake entry.
    for (int item = 1; n < entries; item++) {
        if (item == 3) continue;  // the team journal's
        const std::string key = "sync_" + std::to_string(++n) + "_";
        page.push_back({key + "item", "L-" + std::to_string(item)});
        page.push_back({key + "action", "del"});
        // Later than the entries' own dates, so the deletion counts as the newest change to each.
        page.push_back({key + "time", "2031-01-01 00:00:00"});
    }
    return page;
}

// A sync that would delete every entry asks first, on its own thread, while the window goes on;
// kept, the entries leave the list but stay, and "Show deleted entries" shows them so marked.
TEST_F(ArchiveWindowTest, ASyncListingEveryEntryAsDeletedAsksAndKeepsThem) {
    OpenAfterLogOn();
    // The generated entries, the demo account's two own entries and the lake entry, which is the
    // 303 that the alert names.
    const int own = kGenerated + 3;
    // The scripted page answers the next request, which is the listing of the sync pressed below.
    server.QueueScriptedReply(EverythingDeleted(own));
    Press(kMsgArchiveSync);
    BAlert* alert = nullptr;
    // The assignment inside the condition keeps the alert that ended the wait for the checks that
    // follow.
    ASSERT_TRUE(WaitUntil([&] { return (alert = ShownAlert(be_app)) != nullptr; }));
    EXPECT_EQ(std::string(alert->Text()),
              "The server lists 303 of your 303 entries as deleted. "
              "Keep local copies?");
    EXPECT_EQ(alert->Type(), B_WARNING_ALERT);
    ASSERT_EQ(alert->CountButtons(), 2);
    EXPECT_STREQ(alert->ButtonAt(0)->Label(), "Remove Them");
    EXPECT_STREQ(alert->ButtonAt(1)->Label(), "Keep Local Copies");
    // The window is not held while the question waits: it still answers and searches.
    {
        BAutolock lock(window);
        window->SearchField()->SetText("lake");
    }
    // Followed by a poll of the status line and not by Quiet, which would join the sync thread
    // while that thread waits for the answer to the alert. The count of 0 of 0 shows that the
    // entries have left the list before the question is answered.
    Press(kMsgArchiveSearch);
    ASSERT_TRUE(WaitUntil([&] { return Status().starts_with("0 of 0 entries match"); }))
        << Status();
    ASSERT_EQ(WindowSnapshot::SavePng(alert, SnapshotPath("archive-keep-deleted").c_str()), B_OK);
    GuiThread::Call([widget = alert->ButtonAt(1)->_Widget()] {
        QTest::mouseClick(widget->Content(), Qt::LeftButton);
    });
    Quiet();
    EXPECT_TRUE(Status().starts_with("0 of 0 entries match (303 more deleted on the server) · "))
        << Status();
    GuiThread::Call([widget = window->ShowDeletedBox()->_Widget()] {
        // The point lies on the box at the left end of the control, not in the middle, where the
        // default click would land.
        QTest::mouseClick(widget->Content(), Qt::LeftButton, {}, QPoint(6, 8));
    });
    Settle();
    Quiet();
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].itemId, kLakeId);
    // With the deleted entries shown they count among the 303 again, and the status line tells how
    // many of them are deleted instead of how many are left out.
    EXPECT_TRUE(
        Status().starts_with("1 of 303 entries match (303 of them deleted on the server) · "))
        << Status();
    {
        BAutolock lock(window);
        auto* row = static_cast<ArchiveListItem*>(window->ListView()->ItemAt(0));
        EXPECT_TRUE(row->Deleted());
        EXPECT_STREQ(
            row->AccessibleText(),
            (std::string("2024-06-01 08:00, Morning walk, deleted on the server: ") + kLakeText)
                .c_str());
    }
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("archive-deleted-row").c_str()), B_OK);
}

// The status line names what went wrong with the exchange, from the failure itself.
TEST_F(ArchiveWindowTest, AFailedSyncSaysWhatFailed) {
    OpenAfterLogOn();
    struct Case {
        std::string reply;
        const char* said;
    };
    const std::string start = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    // The first reply promises 100 bytes and closes after 50. The second sends 17 MiB, or
    // 17,825,792 bytes, of its announced 20,000,000 and has to be told as too large, not as cut
    // off. The third closes without sending anything. The last gives "zz" as a chunk size, which
    // is no hexadecimal number.
    const Case cases[] = {
        {start + "Content-Length: 100\r\n\r\n" + std::string(50, 'x'),
         "sync failed: the connection closed after 50 of 100 bytes"},
        {start + "Content-Length: 20000000\r\n\r\n" + std::string(17 * 1024 * 1024, 'x'),
         "sync failed: the answer was too large"},
        {"", "sync failed: the connection closed without an answer"},
        {start + "Transfer-Encoding: chunked\r\n\r\nzz\r\n",
         "sync failed: the answer was malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Queued for the next request only, so each case spoils one sync.
        server.QueueRawReply(c.reply);
        Press(kMsgArchiveSync);
        Quiet();
        EXPECT_TRUE(Status().ends_with(std::string(" · ") + c.said)) << Status();
    }
}

// A listing that would never end is cut short and said to be incomplete, never synced.
TEST_F(ArchiveWindowTest, AListingCutShortIsIncompleteNotSynced) {
    window->SetArchive(path);
    // Each page claims a total of 1,000 changes but brings one, so more always seem to be left.
    // The seconds run from 10 to 59, which keeps them at two digits for all 50 pages.
    for (int page = 0; page < 50; page++)
        server.QueueScriptedReply(
            {{"success", "OK"},
             {"sync_total", "1000"},
             {"sync_count", "1"},
             {"sync_1_item", "L-1"},
             {"sync_1_action", "del"},
             {"sync_1_time", "2031-01-01 00:00:" + std::to_string(10 + page)}});
    window->Show();
    window->Opened();
    Quiet();
    EXPECT_EQ(Status(), "No entries yet · sync incomplete: the server's listing did not end");
    // The second page names the same item as the first, and no third page is asked for, although
    // 48 more are queued.
    EXPECT_EQ(RequestCount(), 2u);
}

// A match far into a long excerpt is brought into the row: its front is cut behind an ellipsis.
TEST_F(ArchiveWindowTest, TheFirstMatchOfAnExcerptIsWithinTheRow) {
    constexpr char kMatch[] = "lake";
    const std::string words =
        "we walked the long way round through fields and over the hills "
        "and down again past the farm to the ";
    // The bytes 1 and 2 stand around the matched word in the excerpt, here far to the right behind
    // a long run of words.
    FoundEntry entry{1, "2024-01-01 10:00:00", "Walk", words + "\x01" + kMatch + "\x02 at last.",
                     false};
    const ArchiveListItem far(entry, "");
    // The same words with the match near the front, which leaves no reason to cut anything away.
    entry.excerpt = "The \x01lake\x02 " + words;
    const ArchiveListItem near(entry, "");
    window->Show();
    BAutolock lock(window);
    BView* list = window->ListView();
    for (const float width : {160.0f, 240.0f, 400.0f}) {
        SCOPED_TRACE(width);
        const std::string shown = far.ShownExcerpt(list, width);
        const size_t match = shown.find(kMatch);
        ASSERT_NE(match, std::string::npos) << shown;
        // Measures the shown text up to and including the match, in the list's own font: the whole
        // word has to fit into the width, not just its first letter.
        EXPECT_LE(list->StringWidth(shown.substr(0, match + strlen(kMatch)).c_str()), width)
            << shown;
        EXPECT_TRUE(shown.starts_with("…")) << shown;
        EXPECT_EQ(near.ShownExcerpt(list, width), near.Excerpt());
    }
    // At this width the whole excerpt fits, so even the far match leaves the front uncut.
    EXPECT_EQ(far.ShownExcerpt(list, 2000), far.Excerpt());
}

TEST_F(ArchiveWindowTest, ALogOffEmptiesTheWindowAndForgetsTheArchive) {
    OpenAfterLogOn();
    window->CleanUp();
    Quiet();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Status(), "Log on to keep your journal on this machine.");
    // The same word found an entry in the tests above, so an empty list here shows that the window
    // no longer searches the archive.
    Type("lake");
    EXPECT_TRUE(Rows().empty());
}

// "Export…" writes the journal the window shows into a new folder, on a thread of its own, while
// the list still answers; a second export beside it takes the next name.
TEST_F(ArchiveWindowTest, ExportWritesTheJournalShownIntoANewFolder) {
    OpenAfterLogOn();
    Press(kMsgArchiveExport);
    DLExportWindow* exporter = nullptr;
    {
        BAutolock lock(window);
        // The export window is a window of its own with its own lock, so from here on its views
        // are read under that lock and not under the Archive window's.
        exporter = window->ExportWindow();
    }
    ASSERT_NE(exporter, nullptr);
    const std::string folder = TestDirectories::Current().Root() + "/exports";
    // Emptied first, since a folder left from an earlier run would push the first export on to the
    // next free name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // "Choose…" picks the folder in a dialog of its own.
    BMessage choose(kMsgExportChooseFolder), chooseHandled;
    // Waits for the reply, so the panel has been made when its pointer is read below.
    BMessenger(exporter).SendMessage(&choose, &chooseHandled);
    FolderPanel* panel = nullptr;
    {
        BAutolock lock(exporter);
        panel = exporter->Panel();
    }
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(
        WaitUntil([&] { return GuiThread::Call([&] { return panel->_Dialog()->isVisible(); }); }));
    GuiThread::Call([&] {
        QFileDialog* dialog = panel->_Dialog();
        EXPECT_EQ(dialog->windowTitle(), "Export to Folder");
        dialog->setDirectory(QString::fromStdString(folder));
        // QFileDialog keeps accept protected, so it is invoked by name. The dialog then takes the
        // folder set above, as if its button had been pressed.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The chosen folder reaches the text field a little later, through the export window, so it is
    // waited for.
    EXPECT_TRUE(WaitUntil([&] {
        BAutolock lock(exporter);
        return exporter->FolderField()->Text() == folder;
    }));
    {
        BAutolock lock(exporter);
        EXPECT_FALSE(exporter->IsHidden());
        EXPECT_STREQ(exporter->StatusView()->Text(), "Journal: journal");
        BMenu* formats = exporter->FormatField()->Menu();
        ASSERT_EQ(formats->CountItems(), 3);
        EXPECT_STREQ(formats->ItemAt(0)->Label(), "Markdown");
        EXPECT_STREQ(formats->ItemAt(1)->Label(), "JSON");
        formats->ItemAt(2)->SetMarked(true);
        EXPECT_STREQ(formats->FindMarked()->Label(), "HTML site");
    }
    const auto exportOnce = [&](bool search) {
        // Answered once the window has started the export.
        BMessage start(kMsgExportStart), started;
        // Without waiting for this reply the poll below could look before the export had begun,
        // find nothing running and return the old status text.
        BMessenger(exporter).SendMessage(&start, &started);
        if (search) {
            // Typed while the export may still be working, to show that the Archive window goes on
            // searching meanwhile.
            Type("lake");
            EXPECT_EQ(Rows().size(), 1u);
        }
        EXPECT_TRUE(WaitUntil([&] {
            BAutolock lock(exporter);
            return !exporter->IsExporting();
        }));
        BAutolock lock(exporter);
        return std::string(exporter->StatusView()->Text());
    };
    // The chosen format shows in the folder's name, "journal-html"; the second export finds that
    // name taken and adds "-2".
    EXPECT_EQ(exportOnce(true), "Exported 303 entries to " + folder + "/journal-html");
    EXPECT_TRUE(std::filesystem::exists(folder + "/journal-html/index.html"));
    EXPECT_EQ(exportOnce(false), "Exported 303 entries to " + folder + "/journal-html-2");
    {
        BAutolock lock(exporter);
        EXPECT_TRUE(exporter->ProgressBar()->IsHidden());
        EXPECT_TRUE(exporter->ExportButton()->IsEnabled());
    }
    ASSERT_EQ(WindowSnapshot::SavePng(exporter, SnapshotPath("archive-exported").c_str()), B_OK);
    // An empty or missing folder is told before anything starts.
    const std::pair<std::string, std::string> unusable[] = {
        {"", "Choose the folder to export into."},
        {folder + "/missing/",
         "The folder " + folder + "/missing cannot be used: No such file or directory"},
    };
    for (const auto& [typed, told] : unusable) {
        {
            BAutolock lock(exporter);
            exporter->FolderField()->SetText(typed.c_str());
        }
        // A refused export does not start at all, so the poll ends at once and the status line
        // holds the reason. The slash typed after "missing" is not repeated in the message.
        EXPECT_EQ(exportOnce(false), told);
    }
    {
        BAutolock lock(exporter);
        // A usable folder again, so the next refusal can only be due to the journal.
        exporter->FolderField()->SetText(folder.c_str());
    }
    // A journal not synced yet has nothing to export.
    exporter->Offer(path, "journal", "nosuch");
    EXPECT_EQ(exportOnce(false),
              "The archive holds no entries of this journal yet: sync it first.");
    // The folder holds the two finished exports and nothing from the refused ones.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              2);
    // A log-off takes the archive from the export window too.
    window->CleanUp();
    {
        BAutolock lock(exporter);
        EXPECT_STREQ(exporter->StatusView()->Text(), "Log on to export your journal.");
        EXPECT_FALSE(exporter->ExportButton()->IsEnabled());
    }
    // "Cancel" with no export under way closes the window.
    BMessage cancel(kMsgExportCancel);
    // The reply shows that the message has been handled, so IsHidden can be read right away. The
    // window is hidden and not destroyed, which is why its pointer can still be locked.
    BMessenger(exporter).SendMessage(&cancel, &cancel);
    BAutolock lock(exporter);
    EXPECT_TRUE(exporter->IsHidden());
}

}  // namespace
