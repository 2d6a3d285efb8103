// What keeps a stray or repeated action from sending or losing anything, against the journal
// test server over real sockets with real widgets on the offscreen platform: "Send" and "Log On"
// held from their click until their exchange ends, "Cancel" of a log-on, "Clear" that can be
// undone, log-ons that used to end in silence, where the caret goes, and what Log Off empties.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "BButton.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "DLArchiveWindow.h"
#include "DLWriter.h"
#include "DraftKeeper.h"
#include "DraftStore.h"
#include "DraftTestSupport.h"
#include "ExchangeAlerts.h"
#include "JournalAppTest.h"
#include "WindowSnapshot.h"
#include "WindowWidget.h"

namespace {

constexpr char kSending[] = "Sending\u2026";

class GuardedCommandsTest : public JournalAppTest {
protected:
    DLWriter* Writer() const { return app->WriterWindow(); }

    static bool Enabled(BControl* control) {
        BAutolock lock(control->Window());
        return control->IsEnabled();
    }
    static bool Shown(BView* view) {
        BAutolock lock(view->Window());
        return !view->IsHidden();
    }

    // Presses the button count times within one turn of the GUI thread, as fast clicks queue up
    // before the window has handled the first.
    static void ClickTimes(BButton* button, int count) {
        GuiThread::Call([widget = button->_Widget(), count] {
            for (int i = 0; i < count; i++) QTest::mouseClick(widget->Content(), Qt::LeftButton);
        });
    }

    // How many requests of this mode the server has received, once every connection is over.
    size_t RequestsOfMode(const char* mode) {
        EXPECT_TRUE(server.WaitForRequests(server.ConnectionsAccepted(), std::chrono::seconds(10)));
        size_t count = 0;
        for (const std::string& request : server.Requests())
            if (request.find(std::string("mode=") + mode + "&") != std::string::npos) count++;
        return count;
    }

    // The widget of the login window that has (or gets, once shown) the keyboard focus.
    QWidget* LoginFocus() {
        return GuiThread::Call(
            [window = app->LoginWindow()->_Widget()] { return window->focusWidget(); });
    }
    QWidget* PasswordWidget() { return app->LoginWindow()->PasswordField()->TextView()->_Widget(); }
    bool PasswordHasFocus() {
        QWidget* focus = LoginFocus();
        QWidget* password = PasswordWidget();
        return GuiThread::Call(
            [focus, password] { return focus != nullptr && password->isAncestorOf(focus); });
    }
    std::string SelectedPassword() {
        return GuiThread::Call([password = PasswordWidget()] {
            auto* field = password->findChild<QLineEdit*>();
            return field != nullptr ? field->selectedText().toStdString() : std::string("(none)");
        });
    }
};

}  // namespace

// Three fast clicks during a slow post send one post; "Send" is disabled and the note line says
// so until the post ends, which says "Posted: " and the entry's link.
TEST_F(GuardedCommandsTest, ClicksOnSendDuringASlowPostPostOnce) {
    Type("demo", "demo");
    LogOn();
    Write("Once", "Only once");
    BButton* send = FindButton(Writer(), "Send");
    ASSERT_NE(send, nullptr);
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    ClickTimes(send, 3);
    ASSERT_TRUE(server.WaitForHeld(1, std::chrono::seconds(10)));
    EXPECT_FALSE(Enabled(send));
    EXPECT_EQ(Note(), kSending);
    {
        BAutolock lock(Writer());
        ASSERT_EQ(WindowSnapshot::SavePng(Writer(), SnapshotPath("writer-sending").c_str()), B_OK);
    }
    // A "Send" that reaches the window meanwhile by other means asks nothing either.
    Writer()->PostMessage(kMsgSendEvent);
    server.ReleaseHeld();
    ASSERT_TRUE(WaitUntil([&] { return Enabled(send); }));
    harness.OnAppThread([] {});
    EXPECT_EQ(Note(), PostedNote());
    EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(RequestsOfMode("postevent"), 1u);
    ASSERT_EQ(server.Service().Account().entries.back().event, "Only once");
}

// A post that ends in an alert gives "Send" back, the entry kept, and takes "Sending…" away. The
// unanswered post comes last: the next "Send" after it would ask the server first.
TEST_F(GuardedCommandsTest, EveryFailedPostGivesSendBack) {
    Type("demo", "demo");
    LogOn();
    BButton* send = FindButton(Writer(), "Send");
    const std::string noAnswer =
        std::string(kClosedBeforeAnswer) + "\n127.0.0.1, port " + std::to_string(server.Port()) +
        ": the connection was closed without an answer.\n" + kEntryMayHaveArrived;
    struct Case {
        const char* name;
        std::function<void()> misbehave;
        const char* alertName;
        std::string alert;
    } cases[] = {
        {"refused",
         [&] {
             server.QueueScriptedReply({{"success", "FAIL"}, {"errmsg", "Not today"}});
         },
         "", "Not today"},
        {"unusable",
         [&] { server.QueueRawReply("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n<a portal"); }, "",
         "The server's reply could not be understood.\nIt began: \"<a portal\""},
        {"no answer",
         [&] { server.QueueBehaviour(JournalTestServer::Behaviour::kCloseWithoutAnswer); },
         "neterror_alert", noAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Kept", "Kept text");
        c.misbehave();
        Click(send);
        DismissAlert(c.alertName, c.alert);
        ASSERT_TRUE(WaitUntil([&] { return Enabled(send); }));
        EXPECT_EQ(Note(), "");
        EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"Kept", "Kept text"}));
    }
    EXPECT_EQ(RequestsOfMode("postevent"), 3u);
}

TEST_F(GuardedCommandsTest, SendWithNothingWrittenPostsNothingAndSaysWhy) {
    Type("demo", "demo");
    LogOn();
    const size_t before = server.ConnectionsAccepted();
    BButton* send = FindButton(Writer(), "Send");
    Click(send);
    ASSERT_TRUE(WaitUntil([&] { return Enabled(send) && Note() != kSending && !Note().empty(); }));
    harness.OnAppThread([] {});
    EXPECT_EQ(Note(), "Nothing was posted: the subject and the entry are empty.");
    EXPECT_EQ(server.ConnectionsAccepted(), before);
    {
        BAutolock lock(Writer());
        ASSERT_EQ(WindowSnapshot::SavePng(Writer(), SnapshotPath("writer-nothing-to-post").c_str()),
                  B_OK);
    }
    EXPECT_FALSE(AnAlertIsShown());
}

// "Log On" is held from its click: a second click and Enter ask nothing, "Cancel" ends the
// exchange at once without an alert, and the window is ready for a log-on that works.
TEST_F(GuardedCommandsTest, CancelEndsASlowLogOnAndTheNextOneWorks) {
    DLLoginWindow* login = app->LoginWindow();
    BButton* logOn = FindButton(login, "Log On");
    BButton* cancel = FindButton(login, "Cancel");
    ASSERT_NE(logOn, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(Shown(cancel));
    Type("demo", "demo");
    server.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    ClickTimes(logOn, 2);
    ASSERT_TRUE(server.WaitForHeld(1, std::chrono::seconds(10)));
    GuiThread::Call([widget = login->UsernameField()->TextView()->_Widget()] {
        QTest::keyClick(widget->Content(), Qt::Key_Return);
    });
    ASSERT_TRUE(WaitUntil([&] { return Shown(cancel); }));
    EXPECT_FALSE(Enabled(logOn));
    EXPECT_FALSE(Enabled(login->PasswordField()));
    BStringView* connecting = FindView<BStringView>(
        login, [](BStringView* view) { return std::string(view->Text()) == "Connecting\u2026"; });
    ASSERT_NE(connecting, nullptr);
    EXPECT_TRUE(Shown(connecting));
    {
        BAutolock lock(login);
        ASSERT_EQ(WindowSnapshot::SavePng(login, SnapshotPath("login-connecting").c_str()), B_OK);
    }

    Click(cancel);
    // The application thread leaves the exchange at once, though the server still holds it.
    harness.OnAppThread([] {});
    EXPECT_FALSE(AnAlertIsShown());
    EXPECT_TRUE(Enabled(logOn));
    EXPECT_TRUE(Enabled(login->PasswordField()));
    EXPECT_FALSE(Shown(cancel));
    EXPECT_FALSE(Shown(connecting));
    EXPECT_FALSE(login->IsHidden());
    EXPECT_EQ(server.ConnectionsAccepted(), 1u);
    server.ReleaseHeld();

    Click(logOn);
    ASSERT_TRUE(WaitUntil([&] { return !Writer()->IsHidden(); }));
    harness.OnAppThread([] {});
    EXPECT_EQ(server.ConnectionsAccepted(), 2u);
    // The workers' exchanges were never cancelled.
    Write("After", "a cancel");
    Click(FindButton(Writer(), "Send"));
    ASSERT_TRUE(WaitUntil([&] { return Note() == PostedNote(); }));
    EXPECT_FALSE(AnAlertIsShown());
}

TEST_F(GuardedCommandsTest, LogOnsThatEndedInSilenceAlert) {
    struct Case {
        const char* user;
        const char* password;
        std::vector<JournalService::Pairs> replies;
        std::string alert;
        bool asks;
    } cases[] = {
        {"", "demo", {}, "Type your user name to log on.", false},
        {"demo", "", {}, "Type your password to log on.", false},
        {"demo",
         "demo",
         {{{"success", "OK"}, {"mood_count", "0"}}},
         "The server accepted the log-on but sent no account name.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        for (const JournalService::Pairs& reply : c.replies) server.QueueScriptedReply(reply);
        const size_t before = server.ConnectionsAccepted();
        Type(c.user, c.password);
        harness.Post(kMsgLogOn);
        DismissAlert("", c.alert);
        harness.OnAppThread([] {});
        EXPECT_EQ(server.ConnectionsAccepted(), before + (c.asks ? 1 : 0));
        EXPECT_FALSE(app->LoginWindow()->IsHidden());
        EXPECT_TRUE(Writer()->IsHidden());
        EXPECT_TRUE(Enabled(FindButton(app->LoginWindow(), "Log On")));
    }
}

// A remembered user name leaves the caret in "Password"; a refusal selects what it holds, so
// the next try types over it.
TEST_F(GuardedCommandsTest, TheCaretGoesWhereTheUserTypesNext) {
    EXPECT_FALSE(PasswordHasFocus());
    Type("demo", "demo");
    LogOn();
    harness.Quit();
    Start();
    EXPECT_TRUE(WaitUntil([&] { return PasswordHasFocus(); }));

    Type("demo", "wrong");
    harness.Post(kMsgLogOn);
    DismissAlert("", "Invalid password");
    harness.OnAppThread([] {});
    EXPECT_TRUE(WaitUntil([&] { return PasswordHasFocus() && SelectedPassword() == "wrong"; }));
}

// A display name with a right-to-left override cannot turn the rest of the title around.
TEST_F(GuardedCommandsTest, DirectionControlsInTheNameAreNeutralisedInTheTitle) {
    server.QueueScriptedReply({{"success", "OK"}, {"name", "\u202Eevil\u2066x\u2069"}});
    Type("demo", "demo");
    LogOn();
    EXPECT_STREQ(Writer()->Title(), "\uFFFDevil\uFFFDx\uFFFD's Dayleaf");
}

TEST_F(GuardedCommandsTest, LogOffEmptiesTheArchiveSearch) {
    Type("demo", "demo");
    LogOn();
    {
        BAutolock lock(app->ArchiveWindow());
        app->ArchiveWindow()->SearchField()->SetText("secret plans");
    }
    harness.Post(kMsgLogOff);
    harness.OnAppThread([] {});
    BAutolock lock(app->ArchiveWindow());
    EXPECT_STREQ(app->ArchiveWindow()->SearchField()->Text(), "");
}

// "Clear" empties the writer and offers "Undo" (and Ctrl+Z) on the note line; the draft keeps
// the entry, also across a quit, until the next edit makes the new text the draft.
TEST_F(GuardedCommandsTest, ClearCanBeUndone) {
    Type("demo", "demo");
    LogOn();
    TypeInto(Writer()->SubjectField()->TextView(), "Dear diary");
    TypeInto(Writer()->EntryView(), "Long text");
    auto onDisk = [] {
        Draft draft;
        std::string aside;
        if (DraftStore(DLApplication::DraftsFolder()).Read("demo", &draft, &aside) != B_OK)
            return std::pair<std::string, std::string>{"(none)", "(none)"};
        return std::pair<std::string, std::string>{draft.subject, draft.text};
    };
    const std::pair<std::string, std::string> entry{"Dear diary", "Long text"};
    ASSERT_TRUE(WaitUntil([&] { return onDisk() == entry; }));
    BButton* undo = FindButton(Writer(), "Undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(Shown(undo));

    Click(FindButton(Writer(), "Clear"));
    ASSERT_TRUE(WaitUntil([&] { return Note() == "Entry cleared."; }));
    EXPECT_EQ(WriterTexts(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_TRUE(Shown(undo));
    {
        BAutolock lock(Writer());
        ASSERT_EQ(WindowSnapshot::SavePng(Writer(), SnapshotPath("writer-cleared").c_str()), B_OK);
    }
    harness.OnAppThread([&] { EXPECT_EQ(app->Drafts()->Flush(), B_OK); });
    EXPECT_EQ(onDisk(), entry);
    Click(undo);
    ASSERT_TRUE(WaitUntil([&] { return WriterTexts() == entry; }));
    EXPECT_EQ(Note(), "");
    EXPECT_FALSE(Shown(undo));

    // Ctrl+Z in the entry brings the cleared entry back, not the field's own last edit.
    Click(FindButton(Writer(), "Clear"));
    ASSERT_TRUE(WaitUntil([&] { return Note() == "Entry cleared."; }));
    GuiThread::Call([widget = Writer()->EntryView()->_Widget()] {
        QTest::keyClick(widget->Content(), Qt::Key_Z, Qt::ControlModifier);
    });
    ASSERT_TRUE(WaitUntil([&] { return WriterTexts() == entry; }));

    // A quit after a clear keeps the entry for the next log-on.
    Click(FindButton(Writer(), "Clear"));
    ASSERT_TRUE(WaitUntil([&] { return Note() == "Entry cleared."; }));
    harness.Quit();
    EXPECT_EQ(onDisk(), entry);
    Start();
    Type("demo", "demo");
    LogOn();
    EXPECT_EQ(WriterTexts(), entry);
    undo = FindButton(Writer(), "Undo");

    // After a clear, the next edit is the draft, and there is nothing to undo.
    Click(FindButton(Writer(), "Clear"));
    ASSERT_TRUE(WaitUntil([&] { return Note() == "Entry cleared."; }));
    TypeInto(Writer()->EntryView(), "New");
    // The edit's notice reaches the window after the text has changed.
    EXPECT_TRUE(
        WaitUntil([&] { return WriterTexts().second == "New" && !Shown(undo) && Note().empty(); }));
    harness.OnAppThread([&] { EXPECT_EQ(app->Drafts()->Flush(), B_OK); });
    EXPECT_EQ(onDisk(), (std::pair<std::string, std::string>{"", "New"}));
}
