// The demo journal leaves as an HTML site and opens in a real browser, driven through the X
// server: it starts Quillbeam against the journal test server serving the demo account with a
// few awkward entries (a script, an event attribute, a remote image, right-to-left text, tags),
// logs on, opens the Archive, waits for its sync, presses "Export…", names a folder, picks "HTML
// site" and exports; then headless Chromium opens the exported index and a month page from the
// disk and saves what it shows. Each step's picture is saved as a PNG in the directory given.
// Exits 0 when every check held, and 77 (skipped) when no Chromium is installed.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "JournalTestServer.h"
#include "XvfbDriver.h"

using namespace xvfb;

namespace {

constexpr int kSkipped = 77;

// Headless Chromium's picture of a page on the disk; false when it made none.
bool BrowserShot(const std::string& page, const char* name) {
    const std::string picture = PicturePath(name);
    std::filesystem::remove(picture);
    Run("timeout 90 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
        "--window-size=900,700 --screenshot='" +
        picture + "' 'file://" + page + "' 2>/dev/null");
    return std::filesystem::exists(picture);
}

// How many entries the archive file holds, read with Python's own SQLite.
std::string ArchivedEntries(const std::string& archive) {
    return Run("python3 -c \"import sqlite3; print(sqlite3.connect('file:" + archive +
               "?mode=ro', uri=True).execute('SELECT count(*) FROM entries').fetchone()[0])\" "
               "2>/dev/null");
}

}  // namespace

int main(int argc, char** argv) {
    if (!TakeArguments(argc, argv, "export")) return 2;
    if (Run("command -v chromium").empty()) {
        fprintf(stderr, "SKIP: chromium is not installed, so no browser can open the export\n");
        return kSkipped;
    }
    JournalAccount account = JournalAccount::Demo();
    account.AddGenerated(40);
    account.entries.push_back({account.nextItemId++,
                               "",
                               "2024-06-01 08:00:00",
                               "Morning walk: \"by the lake\"",
                               "<p onclick=\"alert(1)\">We walked down to the <b>lake</b>.</p>"
                               "<script>document.title='pwned'</script>"
                               "<img src=\"http://example.org/lake.png\" alt=\"the lake\">",
                               {},
                               {},
                               {{"taglist", "walks, lake"}, {"current_mood", "calm"}}});
    account.entries.push_back({account.nextItemId++, "", "2024-06-02 21:30:00",
                               "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                               "\xD7\x98\xD7\xA7\xD7\xA1\xD7\x98 \xD7\x9E\xD7\x99\xD7\x9E\xD7\x99"
                               "\xD7\x9F \xD7\x9C\xD7\xA9\xD7\x9E\xD7\x90\xD7\x9C"});
    JournalTestServer server(account);
    if (server.Start() != B_OK || !PointAt(server)) return 1;
    const pid_t program = StartProgram(argv[1]);
    if (program < 0) return 1;
    const std::string writer = LogOn();
    const std::string archive = OpenFromFileMenu(writer, 3, "Archive");
    Check(WaitFor([&] { return !Bodies(server, "getevents").empty(); }), "the sync ran");
    const std::string data = getenv("XDG_DATA_HOME") != nullptr ? getenv("XDG_DATA_HOME") : "";
    const std::string archiveFile = data + "/x-ZVK/Quillbeam-Client/Archives/demo@127.0.0.1_" +
                                    std::to_string(server.Port()) + ".archive";
    Check(WaitFor([&] { return std::filesystem::exists(archiveFile); }), "the archive was made");
    // Every entry of the user's own journal is in.
    size_t own = 0;
    for (const JournalAccount::Entry& entry : account.entries) own += entry.journal.empty();
    Check(WaitFor([&] { return ArchivedEntries(archiveFile) == std::to_string(own); }),
          "the sync brought every entry");
    WindowShot(archive, "5-synced");

    ClickAt(archive, 472, 59);
    const std::string exporter = WaitForWindow("Export");
    Check(!exporter.empty(), "the Export window appeared");
    const std::string folder = std::string(getenv("HOME")) + "/exports";
    std::filesystem::create_directories(folder);
    ClickAt(exporter, 200, 18);
    Keys("ctrl+a");
    Type(folder);
    // The pop-up opens below its field; "HTML site" is its third item.
    ClickAt(exporter, 120, 45);
    Shot("6-formats");
    ClickAt(exporter, 110, 108);
    WindowShot(exporter, "7-chosen");
    ClickAt(exporter, 372, 146);
    const std::string site = folder + "/demo-html";
    Check(WaitFor([&] { return std::filesystem::exists(site + "/index.html"); }),
          "the export made " + site);
    WindowShot(exporter, "8-exported");

    const std::string month = site + "/2024/06/index.html";
    Check(std::filesystem::exists(month), "June 2024 has a page");
    const std::string monthText = ReadAll(month);
    Check(monthText.find("<script") == std::string::npos, "no script came through");
    Check(monthText.find("onclick") == std::string::npos, "no event attribute came through");
    Check(monthText.find("<img") == std::string::npos, "no image loads from the network");
    Check(monthText.find("tags: walks, lake") != std::string::npos, "the tags are shown");
    Check(BrowserShot(site + "/index.html", "9-browser-index"), "Chromium showed the index");
    Check(DarkestIn(PicturePath("9-browser-index"), 0, 0, 900, 200) < 0.5,
          "the index shows its heading and years");
    Check(BrowserShot(month, "10-browser-month"), "Chromium showed the month");
    Check(DarkestIn(PicturePath("10-browser-month"), 0, 0, 900, 400) < 0.5,
          "the month shows its entries");

    QuitFrom(writer, program);
    server.Stop();
    return Finish();
}
