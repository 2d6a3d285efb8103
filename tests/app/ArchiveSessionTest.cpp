// The Archive in the running application against the journal test server over real sockets:
// opened from the writer's File menu after a log-on it takes the user's archive of the server
// and syncs it once; a log-off empties it; the next log-on's first opening syncs again. A post
// goes into it at once, and the writer's note line links the posted entry's page.
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <memory>
#include <string>

#include "BListView.h"
#include "BMenuBar.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "DLArchiveWindow.h"
#include "DLPostOptionsWindow.h"
#include "DLPostOptionsWindowMainView.h"
#include "DLWriter.h"
#include "JournalAppTest.h"
#include "JournalArchive.h"
#include "LinkView.h"
#include "StandInBrowser.h"
#include "TestDirectories.h"
#include "WindowSnapshot.h"

namespace {

class ArchiveSessionTest : public JournalAppTest {
protected:
    // "Archive" as the File menu sends it to the application; returns once its sync and its
    // searches are over.
    void OpenArchive() {
        harness.Post(kMsgShowArchive);
        harness.OnAppThread([] {});
        Quiet();
    }
    void Quiet() {
        DLArchiveWindow* archive = app->ArchiveWindow();
        for (int round = 0; round < 3; round++) {
            JoinThreads("DLArchiveWindow::Sync");
            JoinThreads("DLArchiveWindow::Search");
            Settle(archive);
        }
    }
    int32 Rows() {
        BAutolock lock(app->ArchiveWindow());
        return app->ArchiveWindow()->ListView()->CountItems();
    }
    std::string Status() {
        BAutolock lock(app->ArchiveWindow());
        return app->ArchiveWindow()->StatusView()->Text();
    }
    size_t Listings() {
        EXPECT_TRUE(server.WaitForRequests(server.ConnectionsAccepted(), std::chrono::seconds(10)));
        size_t count = 0;
        for (const std::string& request : server.Requests())
            count += request.find("mode=syncitems") != std::string::npos;
        return count;
    }
    std::string ArchiveFile() {
        return DLApplication::ArchivePath("demo", "127.0.0.1:" + std::to_string(server.Port()),
                                          false);
    }
};

TEST_F(ArchiveSessionTest, TheFileMenuOpensTheUsersArchiveWhichSyncsOncePerLogOn) {
    // The File menu's item goes to the application itself.
    {
        BMenuBar* bar = FindView<BMenuBar>(app->WriterWindow(), [](BMenuBar*) { return true; });
        ASSERT_NE(bar, nullptr);
        BAutolock lock(app->WriterWindow());
        BMenuItem* item = bar->SubmenuAt(0)->FindItem("Archive");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Command(), kMsgShowArchive);
        BLooper* target = nullptr;
        item->Target(&target);
        EXPECT_EQ(target, static_cast<BLooper*>(app));
    }
    Type("demo", "demo");
    LogOn();
    OpenArchive();
    EXPECT_FALSE(app->ArchiveWindow()->IsHidden());
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Listings(), 1u);
    EXPECT_TRUE(Status().starts_with("2 entries · last synced")) << Status();
    // One file for the user on this server, readable by the user alone, in the data folder.
    const std::string file = ArchiveFile();
    EXPECT_EQ(file, std::string(getenv("XDG_DATA_HOME")) +
                        "/x-ZVK/Quillbeam-Client/Archives/demo@127.0.0.1_" +
                        std::to_string(server.Port()) + ".archive");
    struct stat status;
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(file.substr(0, file.rfind('/')).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    OpenArchive();
    EXPECT_EQ(Listings(), 1u);

    harness.Post(kMsgLogOff);
    harness.OnAppThread([] {});
    Quiet();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Status(), "Log on to keep your journal on this machine.");

    // The window stayed open: the next log-on's archive is synced at once.
    LogOn();
    Quiet();
    EXPECT_EQ(Listings(), 2u);
    EXPECT_EQ(Rows(), 2);
}

// The posted entry's page opens in a browser of the test's own, started as the desktop's is.
class PostedEntryTest : public ArchiveSessionTest {
protected:
    static void SetUpTestSuite() {
        const std::string directory = TestDirectories::Current().Root() + "/browser";
        std::filesystem::create_directories(directory);
        sBrowser = new StandInBrowser(directory);
        // Before the application's threads, which may read the environment.
        setenv("BROWSER", sBrowser->Script().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete sBrowser;
        sBrowser = nullptr;
    }

    // "Send", returning once this post's note shows and its entry is in the archive.
    void Send() {
        {
            BAutolock lock(app->WriterWindow());
            app->WriterWindow()->ShowNote("", false);
        }
        Click(FindButton(app->WriterWindow(), "Send"));
        ASSERT_TRUE(WaitUntil([&] { return Note().starts_with("Posted"); }));
        JoinThreads("DLArchiveWindow::KeepPost");
        Quiet();
    }
    std::string NoteLink() {
        BAutolock lock(app->WriterWindow());
        return app->WriterWindow()->NoteView()->Link();
    }
    // A click on the note line just after "Posted: ", where the link starts, as a person makes it.
    void ClickAfterPosted() {
        LinkView* note = app->WriterWindow()->NoteView();
        GuiThread::Call([widget = note->_Widget()] {
            auto* label = static_cast<QLabel*>(widget->Content());
            const int x = QFontMetrics(label->font()).horizontalAdvance("Posted: ") + 8;
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x, label->height() / 2));
        });
        Settle(app->WriterWindow());
    }
    std::unique_ptr<JournalArchive> Archive() {
        std::unique_ptr<JournalArchive> archive;
        EXPECT_EQ(JournalArchive::OpenExisting(ArchiveFile(), &archive), B_OK);
        return archive;
    }

    static inline StandInBrowser* sBrowser = nullptr;
};

TEST_F(PostedEntryTest, APostIsArchivedAtOnceAndOnlyAWebLinkOpensInTheBrowser) {
    Type("demo", "demo");
    LogOn();
    OpenArchive();
    ASSERT_EQ(Rows(), 2);

    // A server that names a page that is no web address gets the plain note, with no link.
    server.QueueScriptedReply({{"success", "OK"},
                               {"itemid", "77"},
                               {"anum", "9"},
                               {"url", "javascript:alert(document.cookie)"}});
    Write("Odd", "A reply with a script for a page");
    Send();
    EXPECT_EQ(Note(), "Posted.");
    EXPECT_EQ(NoteLink(), "");
    ClickAfterPosted();

    Write("By the lake", "We walked down to the water.");
    Send();
    const JournalAccount::Entry posted = server.Service().Account().entries.back();
    const std::string url = server.Service().EntryUrl(posted);
    EXPECT_EQ(Note(), "Posted: " + url);
    EXPECT_EQ(NoteLink(), url);
    {
        BAutolock lock(app->WriterWindow());
        ASSERT_EQ(
            WindowSnapshot::SavePng(app->WriterWindow(), SnapshotPath("writer-posted").c_str()),
            B_OK);
    }
    ClickAfterPosted();
    // The first address the browser is started on is the page's: the script's was never handed
    // to it.
    EXPECT_EQ(sBrowser->Opened(), url);

    // Both posts are in the archive and its list without a sync, with what the server named.
    EXPECT_EQ(Listings(), 1u);
    EXPECT_EQ(Rows(), 4);
    std::unique_ptr<JournalArchive> archive = Archive();
    ASSERT_NE(archive, nullptr);
    ArchivedEntry entry;
    ASSERT_EQ(archive->Entry("", posted.itemId, &entry), B_OK);
    EXPECT_EQ(entry.subject, "By the lake");
    EXPECT_EQ(entry.text, "We walked down to the water.");
    EXPECT_EQ(entry.eventTime, posted.eventTime);
    EXPECT_EQ(entry.anum, posted.anum);
    EXPECT_EQ(entry.url, url);
    ASSERT_EQ(archive->Entry("", 77, &entry), B_OK);
    EXPECT_EQ(entry.anum, 9);

    // The next sync brings the server's copy over the one kept at the post, and doubles nothing.
    harness.Post(kMsgLogOff);
    harness.OnAppThread([] {});
    LogOn();
    Quiet();
    EXPECT_EQ(Listings(), 2u);
    EXPECT_EQ(Rows(), 4);
}

// The rows of the completion list under a field, while one shows. GUI thread.
QStringList CompletionRows() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* list = qobject_cast<QAbstractItemView*>(widget);
        if (list == nullptr || !list->isVisible()) continue;
        QStringList rows;
        for (int row = 0; row < list->model()->rowCount(); row++)
            rows << list->model()->index(row, 0).data().toString();
        return rows;
    }
    return {};
}

// The "Tags" field of Post Options offers the tags of the user's journals as the archive has
// them, the most used first, for the tag under the caret.
TEST_F(ArchiveSessionTest, TheTagsFieldCompletesFromTheArchivesTags) {
    for (const char* tags : {"garden, walks", "Gardening, garden", "garden", "games"})
        server.Service().Handle(std::string("mode=postevent&event=Tagged&year=2024&mon=01&day=02"
                                            "&hour=10&min=00&user=demo&password=demo"
                                            "&prop_taglist=") +
                                tags);
    Type("demo", "demo");
    LogOn();
    OpenArchive();
    harness.Post(kMsgShowPostOptions);
    harness.OnAppThread([] {});
    BTextControl* field = app->PostOptionsWindow()->MainView()->Tags();
    GuiThread::Call([&] {
        auto* edit = static_cast<QLineEdit*>(field->TextView()->_Widget()->Content());
        edit->window()->activateWindow();
        QApplication::setActiveWindow(edit->window());
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(edit, "walks, Ga");
    });
    Settle(app->PostOptionsWindow());
    JoinThreads("TagCompleter::KnownTags");
    Settle(app->PostOptionsWindow());
    EXPECT_EQ(GuiThread::Call(CompletionRows), (QStringList{"garden", "games", "Gardening"}));
    GuiThread::Call([] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QAbstractItemView*>(widget) != nullptr && widget->isVisible()) {
                QTest::keyClick(widget, Qt::Key_Down);
                QTest::keyClick(widget, Qt::Key_Return);
            }
    });
    Settle(app->PostOptionsWindow());
    {
        BAutolock lock(app->PostOptionsWindow());
        EXPECT_STREQ(field->Text(), "walks, garden");
    }
    // A tag the field holds is not offered again.
    GuiThread::Call([&] {
        QTest::keyClicks(static_cast<QLineEdit*>(field->TextView()->_Widget()->Content()), ", g");
    });
    Settle(app->PostOptionsWindow());
    JoinThreads("TagCompleter::KnownTags");
    Settle(app->PostOptionsWindow());
    EXPECT_EQ(GuiThread::Call(CompletionRows), (QStringList{"games", "Gardening"}));
}

}  // namespace
