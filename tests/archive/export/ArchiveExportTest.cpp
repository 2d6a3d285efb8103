/*
 * Stores made-up entries in real archives, exports them in three formats and judges the folders
 * left on disk. MakeArchive writes an archive, Export runs the exporter on it, and Check hands
 * folder and archive to a Python script for a verdict, while Names tells what lies in a folder.
 * Besides whole exports the tests cover taken targets, missing input, a cancel from the progress
 * callback and a killed process, where no half-made export may appear at the target.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ArchiveExport.h"
#include "ExportFolder.h"
#include "JournalArchive.h"
#include "TestDirectories.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, in the test's directory.
std::string FreshFolder(const std::string& name) {
    const std::string path = TestDirectories::Current().Root() + "/" + name;
    // Output left by an earlier run would push the export to a numbered name beside the target, so
    // the folder is emptied first.
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// Entries that trip quoting, slugs, sanitizing and names, in two journals.
std::vector<SyncedEvent> AwkwardEntries() {
    // Item ids run from 1 to 8 and tests count on them: ids 5 and 6 share time and subject, so
    // only the id can part them, and id 2 has no subject to make a slug of. Id 3 carries active
    // markup, and id 7 text that reads like YAML and front matter.
    std::vector<SyncedEvent> entries = {
        {1, "2024-03-01 09:15:00", "He said \"no\": 100% \xF0\x9F\x98\x80 \xE2\x80\x94 why?",
         "<p>Hello, <b>world</b></p>"},
        {2, "2024-03-01 10:00:00", "", "plain text\nover two lines"},
        {3, "2024-03-02 11:00:00", "Danger",
         "<script>alert(1)</script><p onload=\"steal()\">hi</p>"
         "<a href=\"javascript:alert(1)\">click</a><img src=http://example.org/cat.png>"
         "<a href=\" jAvAsCrIpT:x()\">again</a><iframe src=https://example.org/></iframe>"},
        {4, "2024-04-05 20:30:00",
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
         "<p dir=\"rtl\">\xD7\x98\xD7\xA7\xD7\xA1\xD7\x98</p>"},
        {5, "2024-04-06 08:00:00", "Twin", "first"},
        {6, "2024-04-06 08:00:00", "Twin", "second"},
        {7, "2023-12-31 23:59:59", "- [a]: {b} # c & *d !e | >f %g @h `i` 'j'",
         "---\nnot front matter\n---\n"},
        {8, "2023-12-31 23:00:00", "\tTab\x01 and \xE2\x80\xA8 line separator\\", "x"},
    };
    // What the server keeps with them, as awkward.
    EntryProperties& first = entries[0].properties;
    // Some of these look like YAML syntax, so that a value written without quotes would read back
    // as something else.
    first.tags = {"yes: no", "\"quoted\"", "\xF0\x9F\x98\x80", "- dash", "#hash"};
    first.mood = "happy: very";
    first.music = "Song \"Title\" \xE2\x80\x94 Band";
    first.picture = "[me]";
    entries[0].url = "http://127.0.0.1/users/someone/1.html?a=1&b=\"2\"";
    entries[0].anum = 42;
    entries[2].properties.security = "private";
    entries[2].properties.tags = {"<script>alert(1)</script>"};
    entries[2].properties.mood = "<img src=http://example.org/x.png onerror=alert(1)>";
    // A mask of 1 with usemask is what the month page is expected to call friends only.
    entries[3].properties.security = "usemask";
    entries[3].properties.allowMask = 1;
    entries[3].properties.tags = {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"};
    return entries;
}

std::string MakeArchive(
    const std::string& name,
    const std::vector<std::pair<std::string, std::vector<SyncedEvent>>>& journals) {
    const std::string path = TestDirectories::Current().Root() + "/" + name + ".archive";
    // SQLite keeps -wal and -shm files beside a database in write-ahead mode; a log left from an
    // earlier run does not belong to the new file. Where there is nothing to remove, unlink fails
    // without harm.
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    std::unique_ptr<JournalArchive> archive;
    EXPECT_EQ(JournalArchive::Open(path, &archive), B_OK);
    for (const auto& [journal, events] : journals)
        EXPECT_EQ(archive->StoreEntries(journal, events), B_OK);
    return path;
}

// Runs the Python check of one journal's export; its complaints come back, "" when none.
std::string Check(const char* format, const std::string& folder, const std::string& archive,
                  const std::string& journal, const std::string& title) {
    const std::string command = std::string("python3 '") + QB_EXPORT_CHECK + "' " + format + " '" +
                                folder + "' '" + archive + "' '" + journal + "' '" + title + "' '" +
                                QB_EXPORT_SCHEMA + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    const int status = pclose(pipe);
    // A check that fails without a word would otherwise return an empty string, which callers take
    // for success.
    if (status != 0 && output.empty()) output = "the check exited with " + std::to_string(status);
    return output;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted bytewise, capitals before
    // small letters: SOMEONE-2 comes ahead of index.html.
    std::sort(names.begin(), names.end());
    return names;
}

// One journal is exported by default; an empty list asks for every journal in the archive. The
// user is fixed as someone, the title that tests pass to Check for the user's own journal.
ExportResult Export(const std::string& archive, ExportFormat format, const std::string& target,
                    std::vector<std::string> journals = {""},
                    const std::atomic<bool>* cancel = nullptr,
                    const ArchiveExport::ProgressFunction& progress = nullptr) {
    ExportRequest request;
    request.archivePath = archive;
    request.format = format;
    request.journals = std::move(journals);
    request.user = "someone";
    request.target = target;
    return ArchiveExport::Run(request, cancel, progress);
}

// Entries the server lists as deleted stay in the archive and out of the export.
TEST(ArchiveExport, EachFormatReadsBackAsTheArchiveHoldsIt) {
    std::vector<SyncedEvent> entries = AwkwardEntries();
    // Stored like the others and then listed as deleted, so the archive holds nine entries while
    // the exports must count eight.
    entries.push_back({9, "2024-03-01 09:30:00", "Gone", "deleted on the server"});
    const std::string archive = MakeArchive("awkward", {{"", entries}});
    {
        // The block closes the archive again before the exports open it.
        std::unique_ptr<JournalArchive> open;
        ASSERT_EQ(JournalArchive::Open(archive, &open), B_OK);
        ASSERT_EQ(open->ApplyListing("", {{9, SyncItem::Action::kDelete, "2024-05-01 00:00:00"}},
                                     "2024-05-01 00:00:00"),
                  B_OK);
    }
    const std::string folder = FreshFolder("formats");
    for (ExportFormat format :
         {ExportFormat::kMarkdown, ExportFormat::kJson, ExportFormat::kHtml}) {
        SCOPED_TRACE(ExportFormatName(format));
        const std::string target = folder + "/" + ExportFormatName(format);
        const ExportResult result = Export(archive, format, target);
        ASSERT_EQ(result.status, B_OK) << status_description(result.status);
        EXPECT_EQ(result.folder, target);
        EXPECT_EQ(result.entries, 8);
        EXPECT_EQ(Check(ExportFormatName(format), target, archive, "", "someone"), "");
    }
    // The twins of one date and subject stay apart by their item ids.
    EXPECT_TRUE(fs::exists(folder + "/markdown/2024/04/2024-04-06-5-twin.md"));
    EXPECT_TRUE(fs::exists(folder + "/markdown/2024/04/2024-04-06-6-twin.md"));
    // With no subject the slug and its hyphen drop out, leaving the date 2024-03-01 and the item
    // id 2.
    EXPECT_TRUE(fs::exists(folder + "/markdown/2024/03/2024-03-01-2.md"));
    EXPECT_FALSE(fs::exists(folder + "/markdown/2024/03/2024-03-01-9-gone.md"));
    EXPECT_EQ(Names(folder + "/html"),
              (std::vector<std::string>{"2023", "2024", "index.html", "style.css"}));
    // Who could read an entry is said in words on its page.
    std::ifstream month(folder + "/html/2024/04/index.html");
    const std::string page{std::istreambuf_iterator<char>(month), {}};
    EXPECT_NE(page.find(" · friends only</p>"), std::string::npos) << page;
    EXPECT_EQ(page.find("usemask"), std::string::npos);
}

// The second journal has the user's name in capitals. Where a file system ignores case the two
// folders would be one, hence the -2. Eight awkward entries and one of the community's make nine.
TEST(ArchiveExport, EveryJournalGetsAFolderOfItsOwnApartFromCase) {
    std::vector<SyncedEvent> community = {{11, "2022-01-01 00:00:00", "Shared", "<b>ours</b>"}};
    const std::string archive =
        MakeArchive("journals", {{"", AwkwardEntries()}, {"SOMEONE", community}});
    const std::string folder = FreshFolder("journals");
    for (ExportFormat format :
         {ExportFormat::kMarkdown, ExportFormat::kJson, ExportFormat::kHtml}) {
        SCOPED_TRACE(ExportFormatName(format));
        const std::string target = folder + "/" + ExportFormatName(format);
        const ExportResult result = Export(archive, format, target, {});
        ASSERT_EQ(result.status, B_OK) << status_description(result.status);
        EXPECT_EQ(result.entries, 9);
        // The user's own journal is named after them; the other differs only in case.
        EXPECT_EQ(Check(ExportFormatName(format), target + "/someone", archive, "", "someone"), "");
        EXPECT_EQ(
            Check(ExportFormatName(format), target + "/SOMEONE-2", archive, "SOMEONE", "SOMEONE"),
            "");
    }
    EXPECT_EQ(Names(folder + "/html"),
              (std::vector<std::string>{"SOMEONE-2", "index.html", "someone", "style.css"}));
}

// The target holds a file and the -2 folder is empty, yet both count as taken, so the export lands
// in -3 and reports that name.
TEST(ArchiveExport, AnExistingTargetIsNeverWrittenOver) {
    const std::string archive = MakeArchive("taken", {{"", AwkwardEntries()}});
    const std::string folder = FreshFolder("taken");
    const std::string target = folder + "/export";
    fs::create_directories(target);
    std::ofstream(target + "/mine.txt") << "keep me";
    fs::create_directories(target + "-2");

    const ExportResult result = Export(archive, ExportFormat::kJson, target);
    ASSERT_EQ(result.status, B_OK);
    EXPECT_EQ(result.folder, target + "-3");
    EXPECT_EQ(Names(target), std::vector<std::string>{"mine.txt"});
    EXPECT_TRUE(fs::is_empty(target + "-2"));
    EXPECT_TRUE(fs::exists(target + "-3/journal.json"));
}

TEST(ArchiveExport, FailsWithoutAnArchiveOrTheJournalAndLeavesNothing) {
    const std::string folder = FreshFolder("missing");
    const ExportResult result =
        Export(folder + "/none.archive", ExportFormat::kHtml, folder + "/export");
    EXPECT_EQ(result.status, B_ENTRY_NOT_FOUND);
    EXPECT_TRUE(result.folder.empty());
    // The archive path lies inside this folder, so its emptiness also shows that the failed export
    // created no archive file there.
    EXPECT_TRUE(fs::is_empty(folder));

    // A journal the archive holds no entry of is no empty export.
    const std::string archive = MakeArchive("one-journal", {{"", AwkwardEntries()}});
    EXPECT_EQ(Export(archive, ExportFormat::kJson, folder + "/export", {"club"}).status,
              B_NAME_NOT_FOUND);
    EXPECT_TRUE(fs::is_empty(folder));
}

// Days stay between 1 and 28 and months between 1 and 12, so each date exists: entry 1 falls on
// 2020-02-02 and entry 300 on 2020-01-21.
std::vector<SyncedEvent> ManyEntries(int count) {
    std::vector<SyncedEvent> events;
    for (int i = 1; i <= count; i++) {
        char time[32];
        std::snprintf(time, sizeof time, "2020-%02d-%02d 12:00:00", 1 + i % 12, 1 + i % 28);
        events.push_back({i, time, "Entry " + std::to_string(i), "<p>text</p>"});
    }
    return events;
}

// The first progress call raises the flag that Run was given, and the export must stop before it
// reports again: a count above 100 would mean that it went on. The formats can share one target
// because each leaves the folder empty.
TEST(ArchiveExport, ACancelLeavesNoFolder) {
    const std::string archive = MakeArchive("cancel", {{"", ManyEntries(300)}});
    const std::string folder = FreshFolder("cancel");
    for (ExportFormat format :
         {ExportFormat::kMarkdown, ExportFormat::kJson, ExportFormat::kHtml}) {
        std::atomic<bool> cancel = false;
        int64 told = 0;
        const ExportResult result = Export(archive, format, folder + "/export", {""}, &cancel,
                                           [&](int64 written, int64 total) {
                                               told = written;
                                               EXPECT_EQ(total, 300);
                                               cancel = true;
                                           });
        EXPECT_EQ(result.status, B_CANCELED);
        EXPECT_EQ(told, 100);
        // The message is built only when the check fails, so front has a name to return.
        EXPECT_TRUE(fs::is_empty(folder)) << Names(folder).front();
    }
}

// A child exporting is killed half way: no target, and its temporary folder, which it held,
// goes at the next export beside it, while one that a running export holds stays.
TEST(ArchiveExport, AKilledExportLeavesNoTargetAndTheNextClearsUp) {
    const std::string archive = MakeArchive("killed", {{"", ManyEntries(300)}});
    const std::string folder = FreshFolder("killed");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        // The program pauses at its first progress report, which the cancel test puts at entry 100
        // of 300, so the kill finds the export unfinished.
        execl(QB_EXPORT_CHILD, QB_EXPORT_CHILD, archive.c_str(), "html",
              (folder + "/export").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the write end closed, read returns 0 if the child ends without a
    // word, and the test fails instead of waiting for good.
    close(pipeEnds[1]);
    char said[16] = {};
    ASSERT_GT(read(pipeEnds[0], said, sizeof said - 1), 0);
    close(pipeEnds[0]);
    EXPECT_STREQ(said, "half way\n");
    // SIGKILL cannot be caught, so no destructor or handler of the child can tidy up.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::vector<std::string> left = Names(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(ExportFolder::kTemporaryPrefix)) << left[0];

    ExportFolder running;
    ASSERT_EQ(running.Make(folder + "/other"), B_OK);
    // Make alone has cleared the killed child's folder: only the new temporary one is left, before
    // another export is run.
    EXPECT_EQ(Names(folder), std::vector<std::string>{fs::path(running.Path()).filename()});
    const ExportResult result = Export(archive, ExportFormat::kJson, folder + "/export");
    ASSERT_EQ(result.status, B_OK);
    // The expected order is the sorted one, so it relies on the temporary prefix sorting before
    // export.
    EXPECT_EQ(Names(folder),
              (std::vector<std::string>{fs::path(running.Path()).filename(), "export"}));
}

}  // namespace
