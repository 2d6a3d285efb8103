// The Event Editor against the journal test server over real sockets, with real widgets on the
// offscreen platform: opening an entry as the History tab asks for it ("cled", then "ehev"),
// what the fetch writes into the fields, saving the changed entry, and the whole road from the
// Account Manager's History tab.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <functional>
#include <optional>
#include <string>

#include "ArchiveListItem.h"
#include "BCheckBox.h"
#include "BListView.h"
#include "BMenu.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BPopUpMenu.h"
#include "BTabView.h"
#include "BTextView.h"
#include "BubbleHelper.h"
#include "DLAccount.h"
#include "DLArchiveWindow.h"
#include "DLEventEditor.h"
#include "DLViewHistory.h"
#include "HistoryListItem.h"
#include "JournalAppTest.h"
#include "WindowSnapshot.h"

namespace {

constexpr char kThreadName[] = "EventEditor::GetEvent";
// The keys every request ends with; nothing follows the body.
const std::string kClientKeys = "&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61";

// The body of a recorded request, as sent.
std::string Body(const std::string& request) {
    const size_t start = request.find("\r\n\r\n");
    return start == std::string::npos ? "" : request.substr(start + 4);
}

void Answer(BApplication* app, const std::string& text, const char* first, const char* second,
            const char* press, const char* picture = nullptr);

class EventEditorTest : public JournalAppTest {
protected:
    void SetUp() override {
        JournalAppTest::SetUp();
        Type("demo", "demo");
        LogOn();
        editor = app->EventEditor();
    }

    // The Account Manager shown on its History tab, once the tab has listed the entries.
    DLAccount* ShowHistoryTab() {
        DLAccount* account = app->AccountWindow();
        harness.Post(kMsgShowAccountManager);
        harness.OnAppThread([] {});
        {
            BAutolock lock(account);
            account->TabView()->Select(2);
        }
        JoinThreads("DLViewHistory::FillList");
        return account;
    }
    // "cled" and then "ehev", as the History tab sends them for a row; returns once the
    // application has handled both.
    void Open(const char* itemId, const char* journal = nullptr) {
        harness.Post(kMsgClearEventEditor);
        Edit(itemId, journal);
    }
    // "ehev" alone.
    void Edit(const char* itemId, const char* journal = nullptr) {
        BMessage message(kMsgEditEvent);
        if (itemId != nullptr) message.AddString("itemid", itemId);
        if (journal != nullptr) message.AddString("usejournal", journal);
        harness.Post(&message);
        harness.OnAppThread([] {});
    }
    // Opens the entry and waits until its fetch is over.
    void Load(const char* itemId, const char* journal = nullptr) {
        Open(itemId, journal);
        JoinThreads(kThreadName);
    }

    EventFields Fields() {
        BAutolock lock(editor);
        return editor->Fields();
    }
    bool HasEntry() {
        BAutolock lock(editor);
        return editor->HasEntry();
    }
    // Sets a field's text as the user leaves it.
    void Set(const char* label, const char* text) {
        BTextControl* field = FindTextControl(editor, label);
        ASSERT_NE(field, nullptr) << label;
        BAutolock lock(editor);
        field->SetText(text);
    }
    // The entry's text, as the user leaves it.
    void SetText(const char* text) {
        BTextView* view = FindView<BTextView>(editor, [](BTextView* view) {
            return dynamic_cast<BTextControl*>(view->Parent()) == nullptr;
        });
        BAutolock lock(editor);
        view->SetText(text);
    }
    void Save() { Click(FindButton(editor, "Save")); }
    // "Save" is disabled: a click sends nothing and tells nothing.
    void ExpectSaveSendsNothing() {
        const size_t before = server.ConnectionsAccepted();
        Save();
        Settle(editor);
        EXPECT_EQ(server.ConnectionsAccepted(), before);
        EXPECT_FALSE(AnAlertIsShown());
    }

    std::string LastBody() { return Body(LastRequest()); }

    // The entry as the server holds it now.
    std::optional<JournalAccount::Entry> Stored(int32 itemId) {
        for (const JournalAccount::Entry& entry : server.Service().Account().entries)
            if (entry.itemId == itemId) return entry;
        return std::nullopt;
    }

    DLEventEditor* editor = nullptr;
};

const EventFields kFirstEntry = {
    "First day", "Hello, journal!\nA second line.", {"2024", "05", "01", "09", "30", "00"}, {}};

}  // namespace

TEST_F(EventEditorTest, OpeningAnEntryShowsTheEditorClearedThenFillsIt) {
    EXPECT_TRUE(editor->IsHidden());
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    Open("1");
    // While the entry is on its way the editor is shown, empty, and cannot save.
    ASSERT_TRUE(server.WaitForHeld(1, std::chrono::seconds(10)));
    EXPECT_FALSE(editor->IsHidden());
    EXPECT_EQ(Fields().subject, "");
    EXPECT_FALSE(HasEntry());
    server.ReleaseHeld();
    JoinThreads(kThreadName);

    EXPECT_EQ(Fields().subject, kFirstEntry.subject);
    EXPECT_EQ(Fields().text, kFirstEntry.text);
    EXPECT_EQ(Fields().date, kFirstEntry.date);
    EXPECT_TRUE(HasEntry());
    EXPECT_EQ(
        LastBody(),
        std::string("mode=getevents&selecttype=one&itemid=1&lineendings=unix&ver=1") + kClientKeys);
    ASSERT_EQ(WindowSnapshot::SavePng(editor, SnapshotPath("event-editor-filled").c_str()), B_OK);

    // The close box hides it; the next row opened shows it cleared, then filled.
    editor->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    Open("2");
    ASSERT_TRUE(server.WaitForHeld(1, std::chrono::seconds(10)));
    EXPECT_FALSE(editor->IsHidden());
    EXPECT_EQ(Fields().subject, "");
    EXPECT_EQ(Fields().text, "");
    EXPECT_EQ(Fields().date, EventDate());
    server.ReleaseHeld();
    JoinThreads(kThreadName);
    EXPECT_EQ(Fields().text, "An entry without a subject & with 100% symbols.");
    EXPECT_EQ(Fields().date, (EventDate{"2024", "05", "02", "21", "05", "00"}));
}

TEST_F(EventEditorTest, TheItemIdAndJournalGoToTheEditorAndIntoTheRequest) {
    struct Case {
        const char* itemId;
        const char* journal;
        std::string state;  // item id "|" journal afterwards
        std::string body;   // the fetch's body before the client keys; empty: no fetch
    } cases[] = {
        {"3", "team_notes", "3|team_notes",
         "mode=getevents&selecttype=one&itemid=3&lineendings=unix&usejournal=team%5Fnotes&ver=1"},
        // Without "usejournal" the journal is the user's own, and the request names none.
        {"1", nullptr, "1|", "mode=getevents&selecttype=one&itemid=1&lineendings=unix&ver=1"},
        // Without "itemid" nothing changes and nothing is fetched.
        {nullptr, "other", "1|", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const size_t before = server.ConnectionsAccepted();
        Load(c.itemId, c.journal);
        {
            BAutolock lock(editor);
            EXPECT_EQ(std::string(editor->ItemId()) + "|" + editor->Journal(), c.state);
        }
        if (c.body.empty()) {
            EXPECT_EQ(server.ConnectionsAccepted(), before);
        } else {
            EXPECT_EQ(LastBody(), c.body + kClientKeys);
        }
    }
}

// Only what the reply holds is written: without a time text the subject and the date stay as
// they were; the text is decoded, the subject taken as sent, and a short time text fills only
// the fields whose characters it holds.
TEST_F(EventEditorTest, TheFetchWritesOnlyWhatTheReplyHolds) {
    const EventFields typed = {"typed", "typed text", {"1999", "12", "31", "23", "59", "58"}, {}};
    struct Case {
        JournalService::Pairs reply;
        EventFields expected;
    } cases[] = {
        {{{"success", "OK"},
          {"events_1_event", "a+plus%21%0Aline"},
          {"events_1_subject", "S%21 &+"},
          {"events_1_eventtime", "2001-05-09 13:45:07"}},
         {"S%21 &+", "a plus!\nline", {"2001", "05", "09", "13", "45", "07"}, {}}},
        {{{"success", "OK"}, {"events_1_event", "new"}, {"events_1_subject", "ignored"}},
         {typed.subject, "new", typed.date, {}}},
        {{{"success", "OK"}, {"events_1_eventtime", "2001-05-09 13:45:07"}},
         {typed.subject, typed.text, {"2001", "05", "09", "13", "45", "07"}, {}}},
        {{{"success", "OK"}, {"events_1_eventtime", "2001-05-09 13:4"}},
         {typed.subject, typed.text, {"2001", "05", "09", "13", "", ""}, {}}},
        {{{"success", "OK"}, {"events_1_eventtime", "200"}}, {typed.subject, typed.text, {}, {}}},
        // Only "OK" fills; other answers, and an answer without "success", leave everything.
        {{{"success", "ok"}, {"events_1_event", "no"}}, typed},
        {{{"events_1_event", "no"}}, typed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.front().second);
        Set("Subject", typed.subject.c_str());
        SetText(typed.text.c_str());
        const char* labels[] = {"Year", "Month", "Day", "H", "M", "S"};
        const std::string* values[] = {&typed.date.year, &typed.date.month,  &typed.date.day,
                                       &typed.date.hour, &typed.date.minute, &typed.date.second};
        for (int i = 0; i < 6; i++) Set(labels[i], values[i]->c_str());
        server.QueueScriptedReply(c.reply);
        Edit("1");
        JoinThreads(kThreadName);
        EXPECT_EQ(Fields().subject, c.expected.subject);
        EXPECT_EQ(Fields().text, c.expected.text);
        EXPECT_EQ(Fields().date, c.expected.date);
    }
    EXPECT_FALSE(AnAlertIsShown());
}

TEST_F(EventEditorTest, ARefusedFetchShowsTheErrorAndLeavesNothingToSave) {
    Load("1");
    Open("99");
    // The alert blocks the fetch thread only: the editor and the application go on meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return AnAlertIsShown(); }));
    Settle(editor);
    harness.OnAppThread([] {});
    DismissAlert("", "No such entry");
    JoinThreads(kThreadName);
    EXPECT_FALSE(editor->IsHidden());
    EXPECT_EQ(Fields().text, "");
    EXPECT_FALSE(HasEntry());
    ExpectSaveSendsNothing();
}

// The server deletes an entry saved with an empty text, so an answer that leaves the text out
// must not make "Save" send the emptied editor.
TEST_F(EventEditorTest, AnAnswerWithoutTheEntrysTextLeavesNothingToSave) {
    server.QueueScriptedReply({{"success", "OK"}, {"events_1_eventtime", "2001-05-09 13:45:07"}});
    Load("1");
    EXPECT_EQ(Fields().date.year, "2001");
    EXPECT_FALSE(HasEntry());
    ExpectSaveSendsNothing();
}

// Of two fetches in flight, only the newest writes into the editor, whichever answers last.
TEST_F(EventEditorTest, OnlyTheNewestFetchWritesIntoTheEditor) {
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    Open("1");
    ASSERT_TRUE(server.WaitForHeld(1, std::chrono::seconds(10)));
    Open("2");
    ASSERT_TRUE(WaitUntil([&] { return HasEntry(); }));
    server.ReleaseHeld();
    JoinThreads(kThreadName);
    EXPECT_EQ(Fields().text, "An entry without a subject & with 100% symbols.");
    BAutolock lock(editor);
    EXPECT_STREQ(editor->ItemId(), "2");
}

TEST_F(EventEditorTest, SavingSendsTheChangedEntryAndHidesTheEditorAfterEventUpdated) {
    Load("1");
    Set("M", "46");
    Set("Subject", "Tea & cake = 100% fun");
    SetText("a&b=c%d e+f\nnext");
    Save();
    ASSERT_TRUE(WaitUntil([&] { return AnAlertIsShown(); }));
    Settle(editor);
    EXPECT_FALSE(editor->IsHidden());
    DismissAlert("", "Event Updated", B_INFO_ALERT);
    ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
    JoinThreads(kThreadName);

    // No seconds go out; the subject and the text are encoded, the date fields sent as typed.
    EXPECT_EQ(LastBody(), std::string("mode=editevent&itemid=1&lineendings=unix"
                                      "&subject=Tea%20%26%20cake%20%3D%20100%25%20fun"
                                      "&event=a%26b%3Dc%25d%20e%2Bf%0Anext"
                                      "&year=2024&mon=05&day=01&hour=09&min=46&ver=1") +
                              kClientKeys);
    const std::optional<JournalAccount::Entry> entry = Stored(1);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->subject, "Tea & cake = 100% fun");
    EXPECT_EQ(entry->event, "a&b=c%d e+f\nnext");
    EXPECT_EQ(entry->eventTime, "2024-05-01 09:46:00");
}

TEST_F(EventEditorTest, AnEntryOfAnotherJournalIsSavedToIt) {
    Load("3", "team_notes");
    Set("Subject", "Team!");
    Save();
    DismissAlert("", "Event Updated", B_INFO_ALERT);
    JoinThreads(kThreadName);
    EXPECT_EQ(LastBody(),
              std::string("mode=editevent&itemid=3&lineendings=unix&subject=Team%21"
                          "&event=A%20note%20in%20the%20team%20journal%2E&usejournal=team%5Fnotes"
                          "&year=2024&mon=05&day=03&hour=12&min=00&ver=1") +
                  kClientKeys);
    ASSERT_TRUE(Stored(3).has_value());
    EXPECT_EQ(Stored(3)->subject, "Team!");
}

TEST_F(EventEditorTest, ARefusedOrUnansweredSaveKeepsTheEditorOpenWithTheUsersText) {
    Load("1");
    for (const char* label : {"Year", "Month", "Day", "H", "M"}) Set(label, "");
    Set("Subject", "kept");
    Save();
    DismissAlert("", "Invalid date or time");
    JoinThreads(kThreadName);
    EXPECT_EQ(LastBody(), std::string("mode=editevent&itemid=1&lineendings=unix&subject=kept"
                                      "&event=Hello%2C%20journal%21%0AA%20second%20line%2E"
                                      "&year=&mon=&day=&hour=&min=&ver=1") +
                              kClientKeys);
    EXPECT_FALSE(editor->IsHidden());
    EXPECT_EQ(Fields().subject, "kept");

    server.QueueBehaviour(JournalTestServer::Behaviour::kCloseWithoutAnswer);
    Save();
    DismissAlert("neterror_alert",
                 "Network Error : the connection was closed before an answer came.\n127.0.0.1, "
                 "port " +
                     std::to_string(server.Port()) +
                     ": the connection was closed without an answer.");
    JoinThreads(kThreadName);
    EXPECT_FALSE(editor->IsHidden());
    EXPECT_EQ(Fields().subject, "kept");
    EXPECT_EQ(Stored(1)->subject, "First day");
}

TEST_F(EventEditorTest, CancelHidesTheEditorWithoutSaving) {
    Load("1");
    Set("Subject", "not saved");
    const size_t before = server.ConnectionsAccepted();
    Click(FindButton(editor, "Cancel"));
    Answer(app, DLEventEditor::kDiscardQuestion, "Discard", "Keep Editing", "Discard");
    ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
    EXPECT_EQ(server.ConnectionsAccepted(), before);
    EXPECT_EQ(Stored(1)->subject, "First day");
}

// The road through the application: the Account Manager's History tab lists the entries, a
// double click on a row opens it in the editor, and a save there changes what the tab lists
// once it is shown again.
TEST_F(EventEditorTest, ARowOpenedInTheHistoryTabIsEditedAndSaved) {
    DLAccount* account = ShowHistoryTab();
    BListView* list = account->HistoryView()->ListView();
    QPoint row;
    {
        BAutolock lock(account);
        ASSERT_EQ(list->CountItems(), 2);
        const BRect frame = list->ItemFrame(1);
        row = QPoint(20, int(frame.top + frame.Height() / 2));
    }
    GuiThread::Call([&] {
        auto* area = static_cast<QAbstractScrollArea*>(list->_Widget()->Content());
        QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, row);
    });
    ASSERT_TRUE(WaitUntil([&] { return HasEntry(); }));
    JoinThreads(kThreadName);
    EXPECT_FALSE(editor->IsHidden());
    EXPECT_EQ(Fields().subject, kFirstEntry.subject);

    SetText("Changed & saved");
    Save();
    DismissAlert("", "Event Updated", B_INFO_ALERT);
    ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
    JoinThreads(kThreadName);
    {
        BAutolock lock(account);
        account->TabView()->Select(0);
        account->TabView()->Select(2);
    }
    JoinThreads("DLViewHistory::FillList");
    BAutolock lock(account);
    ASSERT_EQ(list->CountItems(), 2);
    EXPECT_STREQ(static_cast<HistoryListItem*>(list->ItemAt(1))->Text(), "Changed & saved");
}

// A log-off empties the History tab; the next log-on's journals replace the previous one's.
TEST_F(EventEditorTest, LogOffEmptiesTheHistoryAndTheNextLogOnReplacesItsJournals) {
    DLAccount* account = app->AccountWindow();
    account->Show();
    {
        BAutolock lock(account);
        account->TabView()->Select(2);
    }
    JoinThreads("DLViewHistory::FillList");
    harness.Post(kMsgLogOff);
    harness.OnAppThread([] {});
    {
        BAutolock lock(account);
        EXPECT_EQ(account->HistoryView()->ListView()->CountItems(), 0);
    }
    LogOn();
    BAutolock lock(account);
    EXPECT_EQ(Labels(account->HistoryView()->JournalMenu()),
              (std::vector<std::string>{"default", "team_notes"}));
}

// A save the server accepts, or a deletion (a save with an empty text), reaches an Archive that
// has synced the journal in this log-on: it syncs again and lists the entry as it now stands.
TEST_F(EventEditorTest, ASaveOrADeletionReachesTheArchive) {
    DLArchiveWindow* archive = app->ArchiveWindow();
    auto quiet = [&] {
        for (int round = 0; round < 3; round++) {
            JoinThreads("DLArchiveWindow::Sync");
            JoinThreads("DLArchiveWindow::Search");
            Settle(archive);
        }
    };
    auto rows = [&] {
        BAutolock lock(archive);
        std::vector<std::string> excerpts;
        for (int32 i = 0; i < archive->ListView()->CountItems(); i++)
            excerpts.push_back(
                static_cast<ArchiveListItem*>(archive->ListView()->ItemAt(i))->Excerpt());
        return excerpts;
    };
    // Saves the entry with this text and returns once the archive has synced the change in.
    auto save = [&](const char* itemId, const char* text) {
        Load(itemId);
        SetText(text);
        Save();
        DismissAlert("", "Event Updated", B_INFO_ALERT);
        JoinThreads(kThreadName);
        harness.OnAppThread([] {});
        quiet();
    };
    harness.Post(kMsgShowArchive);
    harness.OnAppThread([] {});
    quiet();
    ASSERT_EQ(rows().size(), 2u);
    save("1", "Swans on the lake");
    EXPECT_EQ(rows(), (std::vector<std::string>{"An entry without a subject & with 100% symbols.",
                                                "Swans on the lake"}));
    save("2", "");
    EXPECT_EQ(rows(), std::vector<std::string>{"Swans on the lake"});
}

namespace {

// Waits for the two-button question, checks its text and buttons, saves its picture when asked
// and presses the button with this label; returns once the answer is on its way to the asker.
void Answer(BApplication* app, const std::string& text, const char* first, const char* second,
            const char* press, const char* picture) {
    BAlert* alert = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (alert = ShownAlert(app)) != nullptr; }));
    EXPECT_EQ(alert->Text(), text);
    EXPECT_EQ(alert->Type(), B_WARNING_ALERT);
    ASSERT_EQ(alert->CountButtons(), 2);
    EXPECT_STREQ(alert->ButtonAt(0)->Label(), first);
    EXPECT_STREQ(alert->ButtonAt(1)->Label(), second);
    if (picture != nullptr) {
        BAutolock lock(alert);
        EXPECT_EQ(WindowSnapshot::SavePng(alert, SnapshotPath(picture).c_str()), B_OK);
    }
    BButton* button = std::string(first) == press ? alert->ButtonAt(0) : alert->ButtonAt(1);
    GuiThread::Call(
        [widget = button->_Widget()] { QTest::mouseClick(widget->Content(), Qt::LeftButton); });
    ASSERT_TRUE(WaitUntil([&] { return !IsAmongWindows(app, alert); }));
}

size_t EditRequests(const JournalTestServer& server) {
    EXPECT_TRUE(server.WaitForRequests(server.ConnectionsAccepted(), std::chrono::seconds(10)));
    size_t count = 0;
    for (const std::string& request : server.Requests())
        if (request.find("mode=editevent&") != std::string::npos) count++;
    return count;
}

}  // namespace

// Fast clicks on "Save" while the save is on its way save once; "Save" comes back after it.
TEST_F(EventEditorTest, ClicksOnSaveDuringASlowSaveSaveOnce) {
    Load("1");
    Set("Subject", "Saved once");
    BButton* save = FindButton(editor, "Save");
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    GuiThread::Call([widget = save->_Widget()] {
        for (int i = 0; i < 3; i++) QTest::mouseClick(widget->Content(), Qt::LeftButton);
    });
    ASSERT_TRUE(server.WaitForHeld(1, std::chrono::seconds(10)));
    {
        BAutolock lock(editor);
        EXPECT_FALSE(save->IsEnabled());
        EXPECT_TRUE(editor->IsSending());
    }
    server.ReleaseHeld();
    DismissAlert("", "Event Updated", B_INFO_ALERT);
    ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
    JoinThreads(kThreadName);
    EXPECT_EQ(EditRequests(server), 1u);
    BAutolock lock(editor);
    EXPECT_TRUE(save->IsEnabled());
    EXPECT_FALSE(editor->IsSending());
}

// Every way of closing asks before changes go, and "Keep Editing" keeps them; an unchanged entry
// closes without a question.
TEST_F(EventEditorTest, ClosingAChangedEntryAsksFirst) {
    auto key = [&](Qt::Key which, Qt::KeyboardModifiers modifiers) {
        return [this, which, modifiers] {
            GuiThread::Call([widget = FindTextControl(editor, "Subject")->TextView()->_Widget(),
                             which,
                             modifiers] { QTest::keyClick(widget->Content(), which, modifiers); });
        };
    };
    struct Way {
        const char* name;
        std::function<void()> close;
    } ways[] = {
        {"Escape", key(Qt::Key_Escape, Qt::NoModifier)},
        {"Cancel", [this] { Click(FindButton(editor, "Cancel")); }},
        {"Ctrl+W", key(Qt::Key_W, Qt::ControlModifier)},
        {"close box", [this] { editor->PostMessage(B_QUIT_REQUESTED); }},
    };
    bool pictured = false;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Load("1");
        way.close();
        ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
        EXPECT_FALSE(AnAlertIsShown());

        Load("1");
        Set("Subject", "changed");
        way.close();
        Answer(app, DLEventEditor::kDiscardQuestion, "Discard", "Keep Editing", "Keep Editing",
               pictured ? nullptr : "event-editor-discard-question");
        pictured = true;
        Settle(editor);
        EXPECT_FALSE(editor->IsHidden());
        EXPECT_EQ(Fields().subject, "changed");
        way.close();
        Answer(app, DLEventEditor::kDiscardQuestion, "Discard", "Keep Editing", "Discard");
        ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
    }
    EXPECT_EQ(EditRequests(server), 0u);
}

// Bytes that are not UTF-8 go back as they came while the text is left alone; once it is edited
// they are replaced, which the user hears of before anything is saved.
TEST_F(EventEditorTest, ATextThatIsNotUtf8IsSavedOnlyAfterAWarning) {
    const JournalService::Pairs fetched = {{"success", "OK"},
                                           {"events_1_event", "caf%E9 %FF"},
                                           {"events_1_subject", "Old"},
                                           {"events_1_eventtime", "2024-05-01 09:30:00"}};
    server.QueueScriptedReply(fetched);
    Load("1");
    Set("Subject", "New");
    Save();
    DismissAlert("", "Event Updated", B_INFO_ALERT);
    ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
    JoinThreads(kThreadName);
    EXPECT_NE(LastBody().find("&subject=New&event=caf%E9%20%FF&"), std::string::npos) << LastBody();

    server.QueueScriptedReply(fetched);
    Load("1");
    BTextView* text = FindView<BTextView>(editor, [](BTextView* view) {
        return dynamic_cast<BTextControl*>(view->Parent()) == nullptr;
    });
    TypeInto(text, "!");
    ASSERT_TRUE(WaitUntil([&] { return Fields().text.back() == '!'; }));
    const size_t before = server.ConnectionsAccepted();
    const std::string warning =
        "This entry holds 2 bytes that are not UTF-8 text. Saving your changes replaces them "
        "with \u201C\uFFFD\u201D.";
    Save();
    Answer(app, warning, "Save Anyway", "Don't Save", "Don't Save", "event-editor-bytes-warning");
    Settle(editor);
    EXPECT_EQ(server.ConnectionsAccepted(), before);
    EXPECT_FALSE(editor->IsHidden());
    Save();
    Answer(app, warning, "Save Anyway", "Don't Save", "Save Anyway");
    DismissAlert("", "Event Updated", B_INFO_ALERT);
    JoinThreads(kThreadName);
    EXPECT_NE(LastBody().find("&event=caf%EF%BF%BD%20%EF%BF%BD%21&"), std::string::npos)
        << LastBody();
}

// "Delete" asks first; "Cancel" sends nothing and keeps the editor as it was, "Delete" sends the
// save's keys with an empty text (the subject and date as fetched, not as edited), and the editor
// closes once the server has deleted the entry.
TEST_F(EventEditorTest, DeletingAsksFirstThenSendsTheEmptyEntry) {
    Load("1");
    Set("Subject", "edited, then deleted");
    Click(FindButton(editor, "Delete"));
    Answer(app, DLEventEditor::kDeleteQuestion, "Cancel", "Delete", "Cancel",
           "event-editor-delete-question");
    Settle(editor);
    EXPECT_EQ(EditRequests(server), 0u);
    EXPECT_FALSE(editor->IsHidden());
    EXPECT_EQ(Fields().subject, "edited, then deleted");

    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    Click(FindButton(editor, "Delete"));
    Answer(app, DLEventEditor::kDeleteQuestion, "Cancel", "Delete", "Delete");
    ASSERT_TRUE(server.WaitForHeld(1, std::chrono::seconds(10)));
    // While it is on its way neither "Save" nor "Delete" sends anything.
    {
        BAutolock lock(editor);
        EXPECT_TRUE(editor->IsSending());
        EXPECT_FALSE(FindButton(editor, "Delete")->IsEnabled());
        EXPECT_FALSE(FindButton(editor, "Save")->IsEnabled());
    }
    Save();
    Click(FindButton(editor, "Delete"));
    Settle(editor);
    EXPECT_FALSE(AnAlertIsShown());
    server.ReleaseHeld();
    ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
    JoinThreads(kThreadName);
    EXPECT_FALSE(AnAlertIsShown());
    EXPECT_EQ(EditRequests(server), 1u);
    EXPECT_EQ(LastBody(), std::string("mode=editevent&itemid=1&lineendings=unix&subject=First%20day"
                                      "&event=&year=2024&mon=05&day=01&hour=09&min=30&ver=1") +
                              kClientKeys);
    EXPECT_FALSE(Stored(1).has_value());
    const std::vector<JournalAccount::Deletion> deletions = server.Service().Account().deletions;
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_EQ(deletions[0].itemId, 1);
}

// A deletion the server refuses, or whose answer never comes, leaves the editor open with what
// the user typed, the entry on the server and in the archive, and "Delete" ready again.
TEST_F(EventEditorTest, ARefusedOrUnansweredDeletionLeavesEverything) {
    struct Case {
        const char* name;
        std::function<void()> serve;
        const char* alert;
        std::string text;
    } cases[] = {
        {"refused",
         [&] {
             server.QueueScriptedReply({{"success", "FAIL"}, {"errmsg", "Not yours"}});
         },
         "", "Not yours"},
        {"unanswered",
         [&] { server.QueueBehaviour(JournalTestServer::Behaviour::kCloseWithoutAnswer); },
         "neterror_alert",
         "Network Error : the connection was closed before an answer came.\n127.0.0.1, port " +
             std::to_string(server.Port()) + ": the connection was closed without an answer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load("2");
        SetText("typed before the deletion");
        c.serve();
        Click(FindButton(editor, "Delete"));
        Answer(app, DLEventEditor::kDeleteQuestion, "Cancel", "Delete", "Delete");
        DismissAlert(c.alert, c.text);
        JoinThreads(kThreadName);
        harness.OnAppThread([] {});
        EXPECT_FALSE(editor->IsHidden());
        EXPECT_EQ(Fields().text, "typed before the deletion");
        EXPECT_TRUE(Stored(2).has_value());
        BAutolock lock(editor);
        EXPECT_FALSE(editor->IsSending());
        EXPECT_TRUE(FindButton(editor, "Delete")->IsEnabled());
    }
}

// A deleted entry leaves the History tab, which lists the entries again, and the Archive at once:
// not even "Show deleted entries" finds it, as it would an entry the sync had marked deleted.
TEST_F(EventEditorTest, ADeletedEntryLeavesTheHistoryTabAndTheArchiveAtOnce) {
    DLAccount* account = ShowHistoryTab();
    DLArchiveWindow* archive = app->ArchiveWindow();
    harness.Post(kMsgShowArchive);
    harness.OnAppThread([] {});
    auto quiet = [&] {
        for (int round = 0; round < 3; round++) {
            JoinThreads("DLArchiveWindow::Sync");
            JoinThreads("DLArchiveWindow::Search");
            Settle(archive);
        }
    };
    quiet();
    {
        BAutolock lock(archive);
        archive->ShowDeletedBox()->SetValue(B_CONTROL_ON);
        archive->ShowDeletedBox()->Invoke();
    }
    quiet();
    auto archived = [&] {
        BAutolock lock(archive);
        std::vector<std::string> ids;
        for (int32 i = 0; i < archive->ListView()->CountItems(); i++)
            ids.push_back(static_cast<ArchiveListItem*>(archive->ListView()->ItemAt(i))->ItemId());
        return ids;
    };
    auto listed = [&] {
        BAutolock lock(account);
        std::vector<std::string> ids;
        BListView* list = account->HistoryView()->ListView();
        for (int32 i = 0; i < list->CountItems(); i++)
            ids.push_back(static_cast<HistoryListItem*>(list->ItemAt(i))->ItemId());
        return ids;
    };
    ASSERT_EQ(archived(), (std::vector<std::string>{"2", "1"}));
    ASSERT_EQ(listed(), (std::vector<std::string>{"2", "1"}));

    // A refused deletion leaves both.
    Load("2");
    server.QueueScriptedReply({{"success", "FAIL"}, {"errmsg", "Not yours"}});
    Click(FindButton(editor, "Delete"));
    Answer(app, DLEventEditor::kDeleteQuestion, "Cancel", "Delete", "Delete");
    DismissAlert("", "Not yours");
    JoinThreads(kThreadName);
    harness.OnAppThread([] {});
    quiet();
    EXPECT_EQ(archived(), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"2", "1"}));

    Click(FindButton(editor, "Delete"));
    Answer(app, DLEventEditor::kDeleteQuestion, "Cancel", "Delete", "Delete");
    ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
    JoinThreads(kThreadName);
    harness.OnAppThread([] {});
    quiet();
    JoinThreads("DLViewHistory::FillList");
    EXPECT_EQ(archived(), std::vector<std::string>{"1"});
    EXPECT_EQ(listed(), std::vector<std::string>{"1"});
}

namespace {

// The options as the editor's controls show them: the tags, "Backdate" and the marked labels.
struct ShownOptions {
    std::string tags;
    bool backdated;
    std::string comments;
    std::string security;

    bool operator==(const ShownOptions&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownOptions& shown) {
    return out << "{" << shown.tags << "|" << shown.backdated << "|" << shown.comments << "|"
               << shown.security << "}";
}

BMenuField* Choices(BWindow* editor, const char* label) {
    return FindView<BMenuField>(editor, [&](BMenuField* field) {
        return field->Label() != nullptr && std::string(field->Label()) == label;
    });
}

}  // namespace

// The entry's tags, backdating, comments and security come from the fetch's reply; a save sends
// after the entry's own keys only the options the user changed, a cleared one empty so that the
// server removes it, and a choice left as shown keeps what the server has behind it.
TEST_F(EventEditorTest, TheEntrysOptionsAreShownAndWhatChangedIsSentBack) {
    const JournalService::Pairs entry = {
        {"success", "OK"},         {"events_count", "1"},
        {"events_1_itemid", "1"},  {"events_1_event", "Text"},
        {"events_1_subject", "S"}, {"events_1_eventtime", "2024-05-01 09:30:00"}};
    using Rows = JournalService::Pairs;
    // The reply's rows of properties and security, after the entry's.
    auto properties = [](std::vector<std::pair<std::string, std::string>> named, Rows security) {
        Rows rows = std::move(security);
        rows.emplace_back("prop_count", std::to_string(named.size()));
        for (size_t i = 0; i < named.size(); i++) {
            const std::string prefix = "prop_" + std::to_string(i + 1);
            rows.emplace_back(prefix + "_itemid", "1");
            rows.emplace_back(prefix + "_name", named[i].first);
            rows.emplace_back(prefix + "_value", named[i].second);
        }
        return rows;
    };
    const Rows closed =
        properties({{"taglist", "cats, tea"}, {"opt_backdated", "1"}, {"opt_nocomments", "1"}},
                   {{"events_1_security", "usemask"}, {"events_1_allowmask", "1"}});
    struct Case {
        const char* name;
        Rows fetched;
        ShownOptions shown;
        std::optional<ShownOptions> changed;  // none: the options are left as shown
        std::string sent;                     // after "ver=1", before the client keys
    } cases[] = {
        {"left as shown", closed, {"cats, tea", true, "Disabled", "Friends Only"}, {}, ""},
        {"the same tags retyped",
         closed,
         {"cats, tea", true, "Disabled", "Friends Only"},
         ShownOptions{" cats ,tea,, ", true, "Disabled", "Friends Only"},
         ""},
        {"each cleared",
         closed,
         {"cats, tea", true, "Disabled", "Friends Only"},
         ShownOptions{"", false, "Allowed", "Public"},
         "&prop_taglist=&prop_opt_backdated=&prop_opt_nocomments=&security=public"},
        {"each set",
         {},
         {"", false, "Allowed", "Public"},
         ShownOptions{" a ,, b c , \u00E9t\u00E9 ", true, "Screened from non-friends", "Private"},
         "&prop_taglist=a%2C%20b%20c%2C%20%C3%A9t%C3%A9&prop_opt_backdated=1"
         "&prop_opt_screening=F&security=private"},
        {"screened from everyone, then friends only",
         properties({{"opt_screening", "A"}}, {{"events_1_security", "private"}}),
         {"", false, "Screened from everyone", "Private"},
         ShownOptions{"", false, "Screened from non-friends", "Friends Only"},
         "&prop_opt_screening=F&security=usemask&allowmask=1"},
        // Closed and screened shows as "Disabled"; "Allowed" clears both.
        {"closed and screened",
         properties({{"opt_nocomments", "1"}, {"opt_screening", "A"}}, {}),
         {"", false, "Disabled", "Public"},
         ShownOptions{"", false, "Allowed", "Public"},
         "&prop_opt_nocomments=&prop_opt_screening="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows reply = entry;
        reply.insert(reply.end(), c.fetched.begin(), c.fetched.end());
        server.QueueScriptedReply(reply);
        Load("1");
        BTextControl* tags = FindTextControl(editor, "Tags");
        BCheckBox* backdate = FindView<BCheckBox>(
            editor, [](BCheckBox* box) { return std::string(box->Label()) == "Backdate"; });
        BMenuField* comments = Choices(editor, "Comments");
        BMenuField* security = Choices(editor, "Security");
        ASSERT_TRUE(tags && backdate && comments && security);
        auto shown = [&] {
            BAutolock lock(editor);
            return ShownOptions{tags->Text(), backdate->Value() == B_CONTROL_ON,
                                comments->Menu()->FindMarked()->Label(),
                                security->Menu()->FindMarked()->Label()};
        };
        EXPECT_EQ(shown(), c.shown);
        if (c.changed) {
            BAutolock lock(editor);
            tags->SetText(c.changed->tags.c_str());
            backdate->SetValue(c.changed->backdated ? B_CONTROL_ON : B_CONTROL_OFF);
            comments->Menu()->FindItem(c.changed->comments.c_str())->SetMarked(true);
            security->Menu()->FindItem(c.changed->security.c_str())->SetMarked(true);
        }
        {
            // Only a change that reaches the server counts as one.
            BAutolock lock(editor);
            EXPECT_EQ(editor->HasChanges(), !c.sent.empty());
        }
        Set("Subject", "Saved");
        Save();
        DismissAlert("", "Event Updated", B_INFO_ALERT);
        // The close that follows is handled before the next entry opens.
        ASSERT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
        JoinThreads(kThreadName);
        EXPECT_EQ(LastBody(),
                  "mode=editevent&itemid=1&lineendings=unix&subject=Saved&event=Text"
                  "&year=2024&mon=05&day=01&hour=09&min=30&ver=1" +
                      c.sent + kClientKeys);
    }
    // The server keeps what the last save set.
    const std::optional<JournalAccount::Entry> stored = Stored(1);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->security, "usemask");
}

TEST_F(EventEditorTest, TheOptionsAndDeleteHaveBubbleHelp) {
    const std::pair<BView*, const char*> helped[] = {
        {FindTextControl(editor, "Tags"), "Tags for this entry, separated by commas"},
        {Choices(editor, "Comments"),
         "Who may comment on this entry, and whose comments wait for you"},
        {FindView<BCheckBox>(editor, [](BCheckBox*) { return true; }),
         "Keep this entry's date and leave it off your friends' pages"},
        {Choices(editor, "Security"), "Who should be allowed to see this entry?"},
        {FindButton(editor, "Delete"), "Delete this entry from the server"},
    };
    for (const auto& [view, text] : helped) {
        ASSERT_NE(view, nullptr) << text;
        const char* help = app->BubbleHelp()->GetHelp(view);
        EXPECT_STREQ(help != nullptr ? help : "", text);
    }
}

// The log-on's friend groups fill "Friend Groups": an entry's groups are ticked as the server
// keeps them, a toggled group changes the mask that is sent, the last one unticked makes the
// entry private, and a group the log-on did not list keeps its bit.
TEST_F(EventEditorTest, TheLogOnsFriendGroupsChooseWhoReadsTheEntry) {
    BMenuField* security = Choices(editor, "Security");
    ASSERT_NE(security, nullptr);
    BMenu* groups = nullptr;
    {
        BAutolock lock(editor);
        groups = security->Menu()->FindItem("Friend Groups")->Submenu();
    }
    auto state = [&] {
        BAutolock lock(editor);
        std::string shown = security->Menu()->FindMarked()->Label();
        for (int32 i = 0; i < groups->CountItems(); i++)
            shown += std::string("|") + groups->ItemAt(i)->Label() +
                     (groups->ItemAt(i)->IsMarked() ? "+" : "");
        return shown;
    };
    // As the item's choice reaches the editor.
    auto toggle = [&](const char* group) {
        BMessage chosen;
        {
            BAutolock lock(editor);
            chosen = *groups->FindItem(group)->Message();
        }
        editor->PostMessage(&chosen);
        Settle(editor);
    };
    auto open = [&](const char* mask) {
        JournalService::Pairs reply = {{"success", "OK"},
                                       {"events_count", "1"},
                                       {"events_1_itemid", "1"},
                                       {"events_1_event", "Text"},
                                       {"events_1_eventtime", "2024-05-01 09:30:00"}};
        if (mask != nullptr) {
            reply.emplace_back("events_1_security", "usemask");
            reply.emplace_back("events_1_allowmask", mask);
        }
        server.QueueScriptedReply(reply);
        Load("1");
    };
    auto saved = [&] {
        Save();
        DismissAlert("", "Event Updated", B_INFO_ALERT);
        EXPECT_TRUE(WaitUntil([&] { return editor->IsHidden(); }));
        JoinThreads(kThreadName);
        const std::string body = LastBody();
        const size_t start = body.find("&ver=1") + 6;
        return body.substr(start, body.find("&user=") - start);
    };

    // Family is bit 1, Book club bit 3, bit 30 a group this log-on did not list. The log-on's
    // groups reach the editor once it first runs.
    open("1073741834");
    ASSERT_TRUE(WaitUntil([&] {
        BAutolock lock(editor);
        return groups->CountItems() == 2;
    }));
    EXPECT_EQ(state(), "Friend Groups|Book club+|Family+");
    toggle("Family");
    EXPECT_EQ(state(), "Friend Groups|Book club+|Family");
    EXPECT_EQ(saved(), "&security=usemask&allowmask=1073741832");

    open(nullptr);
    EXPECT_EQ(state(), "Public|Book club|Family");
    toggle("Book club");
    EXPECT_EQ(state(), "Friend Groups|Book club+|Family");
    EXPECT_EQ(saved(), "&security=usemask&allowmask=8");

    open("8");
    toggle("Book club");
    EXPECT_EQ(state(), "Private|Book club|Family");
    EXPECT_EQ(saved(), "&security=private");

    // A plain choice unticks the groups; "Friends Only" is bit 0 alone.
    open("2");
    {
        BAutolock lock(editor);
        security->Menu()->FindItem("Friends Only")->SetMarked(true);
    }
    BMessage plain(kMsgSecurityChosen);
    editor->PostMessage(&plain);
    Settle(editor);
    EXPECT_EQ(state(), "Friends Only|Book club|Family");
    EXPECT_EQ(saved(), "&security=usemask&allowmask=1");
}
