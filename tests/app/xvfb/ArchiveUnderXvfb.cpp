// A user's road to an entry found in the Archive, driven through the X server: it starts
// Quillbeam against the journal test server serving a journal of a few hundred entries, logs on,
// opens the Archive from the writer's File menu, waits for its sync, types a word that stands in
// exactly one entry, sees one row, double-clicks it and checks that the Event Editor asks for
// and shows that entry. Each step's screen is saved as a PNG in the directory given. Runs inside
// drive-under-xvfb.sh, which provides DISPLAY and the user's directories. Exits 0 when every
// check held.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "JournalTestServer.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

constexpr int kGenerated = 250;
constexpr char kLakeText[] = "We walked down to the lake before breakfast.";

// The darkest grey (0 black to 1 white) in a part of a saved picture: 1 when the part is blank.
double Darkest(const char* shot, int x, int y, int width, int height) {
    return DarkestIn(PicturePath(shot), x, y, width, height);
}

// Saves the window's picture until that part of it holds something dark (or, with blank, holds
// nothing), for ten seconds at most.
bool ShowsInPart(const std::string& window, const char* shot, int x, int y, int width, int height,
                 bool blank = false) {
    for (int attempt = 0; attempt < 30; attempt++) {
        WindowShot(window, shot);
        const double darkest = Darkest(shot, x, y, width, height);
        if (blank ? darkest > 0.99 : (darkest >= 0 && darkest < 0.5)) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "archive")) return 2;
    JournalAccount account = JournalAccount::Demo();
    account.AddGenerated(kGenerated);
    const int32 lakeId = account.nextItemId;
    account.entries.push_back(
        {account.nextItemId++, "", "2024-06-01 08:00:00", "Morning walk", kLakeText});
    JournalTestServer server(account);
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;
    const std::string writer = LogOn();

    const std::string archive = OpenFromFileMenu(writer, 3, "Archive");

    // Its first opening syncs: three listings and three fetches of a hundred entries at most.
    Check(WaitFor([&] { return Bodies(server, "getevents").size() >= 3; }),
          "the sync brought the entries");
    Check(Bodies(server, "syncitems").size() == 3, "the sync listed the changes in three pages");
    Check(ShowsInPart(archive, "5-synced", 14, 80, 300, 28), "the newest entry is listed");
    const std::string data = getenv("XDG_DATA_HOME") != nullptr ? getenv("XDG_DATA_HOME") : "";
    struct stat status;
    Check(stat((data + "/x-ZVK/Quillbeam-Client/Archives/demo@127.0.0.1_" +
                std::to_string(server.Port()) + ".archive")
                   .c_str(),
               &status) == 0,
          "the archive is in the user's data folder");

    // The search field has the focus; every keystroke narrows the list.
    Type("lake");
    // One row: nothing in the second row's band, text in the first's.
    Check(ShowsInPart(archive, "6-found", 14, 114, 300, 28, true), "no second row");
    Check(Darkest("6-found", 14, 80, 300, 28) < 0.5, "the first row shows the entry");

    ClickAt(archive, 120, 93, 2);
    const std::string editor = WaitForWindow("Event Editor");
    Check(!editor.empty(), "the Event Editor appeared");
    const std::string fetch = "mode=getevents&selecttype=one&itemid=" + std::to_string(lakeId) +
                              "&lineendings=unix&ver=1";
    Check(WaitFor([&] {
              for (const std::string& body : Bodies(server, "getevents"))
                  if (body.rfind(fetch, 0) == 0) return true;
              return false;
          }),
          "the editor asked for the entry found");
    // The subject and the text in their fields.
    Check(ShowsInPart(editor, "7-editor", 60, 49, 200, 14), "the editor shows the subject");
    Check(Darkest("7-editor", 15, 84, 300, 14) < 0.5, "the editor shows the text");

    QuitFrom(writer, program);
    server.Stop();
    return Finish();
}
