// The Archive in the running application against the journal test server over real sockets:
// opened from the writer's File menu after a log-on it takes the user's archive of the server
// and syncs it once; a log-off empties it; the next log-on's first opening syncs again.
#include <sys/stat.h>

#include <string>

#include "BListView.h"
#include "BMenuBar.h"
#include "BStringView.h"
#include "DLArchiveWindow.h"
#include "DLWriter.h"
#include "JournalAppTest.h"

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

}  // namespace
