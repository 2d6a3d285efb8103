// The archive's store on real database files: how it opens, what it does with files it cannot
// use, what a listing and a page of entries change, and what its searches find.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ArchiveTestSupport.h"
#include "Database.h"
#include "JournalArchive.h"
#include "Statement.h"

namespace {

using Action = SyncItem::Action;

// A failed open is recorded and gives back null, so a test that must not go on checks the pointer
// itself. When opening is given, it tells whether the file was created, opened as it was or
// rebuilt.
std::unique_ptr<JournalArchive> OpenArchive(const std::string& path,
                                            JournalArchive::Opening* opening = nullptr) {
    std::unique_ptr<JournalArchive> archive;
    EXPECT_EQ(JournalArchive::Open(path, &archive, opening), B_OK) << path;
    return archive;
}

// Subjects count from 0 and texts from the item id: SomeEvents(3) makes items 1 to 3 with "Subject
// 0" to "Subject 2" and "The text of entry number 1" to "3". The expected texts and match counts
// of the tests below depend on this wording. All the events share one second, so their times alone
// do not order them.
std::vector<SyncedEvent> SomeEvents(int count, int firstId = 1) {
    std::vector<SyncedEvent> events;
    for (int i = 0; i < count; i++)
        events.push_back({firstId + i, "2024-02-01 10:00:00", "Subject " + std::to_string(i),
                          "The text of entry number " + std::to_string(firstId + i)});
    return events;
}

TEST(JournalArchive, OpeningCreatesAPrivateArchiveOnceAndSearchingNeedsOne) {
    const std::string path = FreshArchivePath("opening");
    std::unique_ptr<JournalArchive> reader;
    // Opening for a search does not create the file. The kCreated below confirms it, as a file
    // left behind here would not count as created.
    EXPECT_EQ(JournalArchive::OpenExisting(path, &reader), B_ENTRY_NOT_FOUND);
    JournalArchive::Opening opening;
    // The returned archive is not kept, so it closes at the end of this statement and the next
    // opening meets a finished file.
    OpenArchive(path, &opening);
    EXPECT_EQ(opening, JournalArchive::Opening::kCreated);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type bits; what remains lets the owner read and write and gives
    // nobody else access.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::unique_ptr<JournalArchive> writer = OpenArchive(path, &opening);
    EXPECT_EQ(opening, JournalArchive::Opening::kOpened);
    ASSERT_EQ(writer->StoreEntries("", SomeEvents(3)), B_OK);
    // Written ahead into the log, and read by a second connection while the first is open.
    EXPECT_EQ(stat((path + "-wal").c_str(), &status), 0);
    ASSERT_EQ(JournalArchive::OpenExisting(path, &reader), B_OK);
    SearchResult found;
    ASSERT_EQ(reader->Search("", "", 10, &found), B_OK);
    EXPECT_EQ(found.matches, 3);
}

// A file that is no archive of ours, or is one of another schema, or is damaged, is kept
// beside the new one under ".damaged" and never read again. Searches refuse all but the
// damaged one, whose damage only a check of every page finds.
TEST(JournalArchive, FilesThatAreNoUsableArchiveAreSetAsideForANewOne) {
    // One way to spoil a file: spoil leaves it at the path, and searchable tells whether
    // OpenExisting still accepts it afterwards.
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> spoil;
        bool searchable;
    };
    // The inner function keeps only the pointer to the SQL, so the text has to live until it is
    // called. A literal does, and so does the temporary string in stampedVersion, because the call
    // there is part of the same full expression.
    const auto withDatabase = [](const char* sql) {
        return [sql](const std::string& path) {
            std::unique_ptr<Database> database;
            ASSERT_EQ(Database::Open(path.c_str(), Database::OpenMode::kCreate, &database), B_OK);
            ASSERT_EQ(database->Execute(sql), B_OK) << database->ErrorText();
        };
    };
    // Makes a proper archive with three entries and then changes only its version number, so the
    // version alone is what makes it unusable. The inner scope closes the archive before a second
    // connection writes the number.
    const auto stampedVersion = [&](int64 version) {
        return [&, version](const std::string& path) {
            {
                std::unique_ptr<JournalArchive> archive = OpenArchive(path);
                ASSERT_EQ(archive->StoreEntries("", SomeEvents(3)), B_OK);
            }
            withDatabase(("PRAGMA user_version = " + std::to_string(version)).c_str())(path);
        };
    };
    const Case cases[] = {
        {"garbage", [](const std::string& path) { WriteBytes(path, std::string(8192, 'x')); },
         false},
        {"another program's", withDatabase("CREATE TABLE notes(text)"), false},
        {"a schema too old to migrate", stampedVersion(1), false},
        {"a newer schema's", stampedVersion(JournalArchive::kSchemaVersion + 1), false},
        {"a damaged page's",
         [](const std::string& path) {
             {
                 // Twenty pages of 50 entries, items 0 to 999, make the file large enough to be
                 // damaged in its middle. The scope closes the archive first, so that SQLite has
                 // moved its log into the main file before the bytes are read.
                 std::unique_ptr<JournalArchive> archive = OpenArchive(path);
                 for (int page = 0; page < 20; page++)
                     ASSERT_EQ(archive->StoreEntries("", SomeEvents(50, page * 50)), B_OK);
             }
             std::string bytes = ReadBytes(path);
             // The loop below writes up to byte 35999, so this check keeps it inside the string
             // and leaves intact bytes behind the damage.
             ASSERT_GT(bytes.size(), 40000u);
             // The first 20000 bytes stay as they were, the database header among them, which is
             // why a search can still open this file.
             for (size_t i = 20000; i < 36000; i++) bytes[i] = char(i * 7);
             WriteBytes(path, bytes);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = FreshArchivePath("spoilt");
        c.spoil(path);
        // Taken before any opening, to compare with the file that is set aside.
        const std::string spoilt = ReadBytes(path);
        std::unique_ptr<JournalArchive> reader;
        // The opening for a search has to come first: once OpenArchive has run, a good archive
        // stands at this path and every case would be accepted.
        EXPECT_EQ(JournalArchive::OpenExisting(path, &reader) == B_OK, c.searchable);
        // Closes the reader's connection, where it has one, before the file is moved from under
        // it.
        reader.reset();
        JournalArchive::Opening opening;
        std::unique_ptr<JournalArchive> archive = OpenArchive(path, &opening);
        EXPECT_EQ(opening, JournalArchive::Opening::kRebuilt);
        // The spoilt file is kept byte for byte, so neither opening may have written to it.
        EXPECT_EQ(ReadBytes(path + JournalArchive::kDamagedSuffix), spoilt);
        ASSERT_NE(archive, nullptr);
        EXPECT_EQ(archive->StoreEntries("", SomeEvents(2)), B_OK);
        JournalSyncState state;
        EXPECT_EQ(archive->State("", &state), B_OK);
        // Only the two entries stored just now count; none came over from the spoilt file, though
        // some of the cases held entries.
        EXPECT_EQ(state.entries, 2);
    }
}

// A deletion the server lists marks the entry and keeps it, out of searches but for those that
// ask for deleted entries; only EraseDeleted takes it out, and only while it is still marked.
TEST(JournalArchive, ListingsPendAndMarkDeletionsAndPagesSettleInTheirJournalOnly) {
    std::unique_ptr<JournalArchive> archive = OpenArchive(FreshArchivePath("listing"));
    ASSERT_EQ(archive->StoreEntries("", SomeEvents(3)), B_OK);
    // The club's item 2 has the same id as one of the user's own, which shows below that ids count
    // within a journal only.
    ASSERT_EQ(archive->StoreEntries("club", SomeEvents(1, 2)), B_OK);
    std::vector<int64> deleted;
    // The update of 1 and the creation of 4 become pending fetches. The deletion of 2 marks an
    // entry the archive holds and is reported in deleted; that of 9, which it does not hold, is
    // passed over without an error.
    ASSERT_EQ(archive->ApplyListing("",
                                    {{1, Action::kUpdate, "2024-03-02 00:00:00"},
                                     {2, Action::kDelete, "2024-03-01 00:00:00"},
                                     {9, Action::kDelete, "2024-03-01 00:00:01"},
                                     {4, Action::kCreate, "2024-03-01 12:00:00"}},
                                    "2024-03-02 00:00:00", &deleted),
              B_OK);
    EXPECT_EQ(deleted, std::vector<int64>{2});
    JournalSyncState state;
    ASSERT_EQ(archive->State("", &state), B_OK);
    EXPECT_EQ(state.lastSync, "2024-03-02 00:00:00");
    EXPECT_EQ(state.pending, 2);
    // Items 1 and 3 are left: 2 is counted as deleted instead, and 4 is pending without being
    // stored yet.
    EXPECT_EQ(state.entries, 2);
    EXPECT_EQ(state.deleted, 1);
    // A listing moves lastSync only; syncedAt stays 0 until FinishSync sets it.
    EXPECT_EQ(state.syncedAt, 0);
    std::map<int64, std::string> pending;
    ASSERT_EQ(archive->PendingTimes("", &pending), B_OK);
    EXPECT_EQ(pending, (std::map<int64, std::string>{{1, "2024-03-02 00:00:00"},
                                                     {4, "2024-03-01 12:00:00"}}));
    // An older listing never moves the last sync time back.
    ASSERT_EQ(archive->ApplyListing("", {}, "2024-01-01 00:00:00"), B_OK);
    ASSERT_EQ(archive->State("", &state), B_OK);
    EXPECT_EQ(state.lastSync, "2024-03-02 00:00:00");

    int64 settled = -1;
    // Items 4 and 1 were pending and 3 was not, so all three are stored but two are settled. Item
    // 1 settles although its time here is older than its pending one: the first is the time of the
    // entry, the second that of the change.
    std::vector<SyncedEvent> page = {{4, "2024-03-01 12:00:00", "New", "Made"},
                                     {1, "2024-02-01 10:00:00", "Changed", "Again"},
                                     {3, "2024-02-01 10:00:00", "Later", "Not pending"}};
    ASSERT_EQ(archive->StoreEntries("", page, &settled), B_OK);
    EXPECT_EQ(settled, 2);
    ASSERT_EQ(archive->PendingTimes("", &pending), B_OK);
    EXPECT_TRUE(pending.empty());
    ArchivedEntry entry;
    ASSERT_EQ(archive->Entry("", 1, &entry), B_OK);
    EXPECT_EQ(entry, (ArchivedEntry{1, "2024-02-01 10:00:00", "Changed", "Again"}));
    ASSERT_EQ(archive->Entry("", 2, &entry), B_OK);
    // The marked entry keeps its subject, time and text; only the last field differs from what was
    // stored.
    EXPECT_EQ(entry, (ArchivedEntry{2, "2024-02-01 10:00:00", "Subject 1",
                                    "The text of entry number 2", true}));
    ASSERT_EQ(archive->Entry("club", 2, &entry), B_OK);
    EXPECT_EQ(entry.text, "The text of entry number 2");
    EXPECT_FALSE(entry.deleted);
    ASSERT_EQ(archive->FinishSync("", 1700000000), B_OK);
    ASSERT_EQ(archive->State("", &state), B_OK);
    EXPECT_EQ(state.syncedAt, 1700000000);
    // Items 1, 3 and 4, the last having come with the page; item 2 is still marked.
    EXPECT_EQ(state.entries, 3);
    // The word index followed every change.
    EXPECT_EQ(archive->CheckIndex(), B_OK);
    SearchResult found;
    ASSERT_EQ(archive->Search("", "again", 10, &found), B_OK);
    EXPECT_EQ(found.matches, 1);
    // The page replaced the texts of 1 and 3, so "entry" now occurs only in the marked item 2: no
    // match without deleted entries and one with them. An empty search lists items 1, 3 and 4, and
    // with deleted ones item 2 as well.
    for (const char* typed : {"entry", ""}) {
        SCOPED_TRACE(typed);
        ASSERT_EQ(archive->Search("", typed, 10, &found), B_OK);
        EXPECT_EQ(found.matches, *typed == '\0' ? 3 : 0);
        EXPECT_TRUE(std::none_of(found.entries.begin(), found.entries.end(),
                                 [](const FoundEntry& row) { return row.deleted; }));
        ASSERT_EQ(
            archive->Search("", typed, 10, &found, {.withDeleted = true, .cancelled = nullptr}),
            B_OK);
        EXPECT_EQ(found.matches, *typed == '\0' ? 4 : 1);
        EXPECT_EQ(std::count_if(found.entries.begin(), found.entries.end(),
                                [](const FoundEntry& row) { return row.deleted; }),
                  1);
    }
    // Erasing takes out what is still marked: entry 1 is not.
    int64 erased = -1;
    // Item 1 is asked for too, as if it had come back since the user was shown the list. It must
    // be left alone and not counted.
    ASSERT_EQ(archive->EraseDeleted("", {1, 2}, &erased), B_OK);
    EXPECT_EQ(erased, 1);
    EXPECT_EQ(archive->Entry("", 2, &entry), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(archive->Entry("", 1, &entry), B_OK);
    EXPECT_EQ(archive->CheckIndex(), B_OK);
}

// An entry the user deleted goes at once, marked or not, from its journal only, with its words
// and any pending fetch; one the archive lacks changes nothing.
TEST(JournalArchive, AForgottenEntryLeavesItsJournalAndItsSearchAtOnce) {
    std::unique_ptr<JournalArchive> archive = OpenArchive(FreshArchivePath("forget"));
    ASSERT_EQ(archive->StoreEntries("", SomeEvents(3)), B_OK);
    ASSERT_EQ(archive->StoreEntries("club", SomeEvents(1, 2)), B_OK);
    ASSERT_EQ(archive->ApplyListing("",
                                    {{2, Action::kUpdate, "2024-03-02 00:00:00"},
                                     {3, Action::kDelete, "2024-03-02 00:00:01"}},
                                    "2024-03-02 00:00:01"),
              B_OK);
    // Item 2 is stored and pending, 3 is marked as deleted and 9 is unknown. The call succeeds for
    // each of them, so a caller need not look first.
    for (int64 itemId : {2, 3, 9}) ASSERT_EQ(archive->ForgetEntry("", itemId), B_OK) << itemId;
    ArchivedEntry entry;
    EXPECT_EQ(archive->Entry("", 2, &entry), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(archive->Entry("", 3, &entry), B_ENTRY_NOT_FOUND);
    // Forgetting the user's own item 2 leaves the club's item of the same id.
    EXPECT_EQ(archive->Entry("club", 2, &entry), B_OK);
    std::map<int64, std::string> pending;
    ASSERT_EQ(archive->PendingTimes("", &pending), B_OK);
    EXPECT_TRUE(pending.empty());
    SearchResult found;
    // Searching with deleted entries shows that 3 is gone and not merely marked. "number" stands
    // in the text of every entry stored here, so item 1 alone remains.
    ASSERT_EQ(
        archive->Search("", "number", 10, &found, {.withDeleted = true, .cancelled = nullptr}),
        B_OK);
    ASSERT_EQ(found.entries.size(), 1u);
    EXPECT_EQ(found.entries[0].itemId, 1);
    EXPECT_EQ(archive->CheckIndex(), B_OK);
}

// Entries are kept in the order of their times: one edited to a later time moves up, entries of
// the same second all stay, and the word index follows them.
TEST(JournalArchive, EntriesTakeThePlaceOfTheirTimes) {
    std::unique_ptr<JournalArchive> archive = OpenArchive(FreshArchivePath("order"));
    // Three entries share one second and would collide if the time alone were their place. The
    // fourth has a time that cannot be read, which must not keep it from being stored.
    ASSERT_EQ(archive->StoreEntries("", {{1, "2024-01-01 10:00:00", "", "first words"},
                                         {2, "2024-01-01 10:00:00", "", "second words"},
                                         {3, "2024-01-01 10:00:00", "", "third words"},
                                         {4, "not a time", "", "timeless words"}}),
              B_OK);
    // Gives the item ids in the order in which the search lists them.
    auto order = [&](const std::string& typed) {
        SearchResult result;
        EXPECT_EQ(archive->Search("", typed, 10, &result), B_OK);
        std::vector<int64> ids;
        for (const FoundEntry& entry : result.entries) ids.push_back(entry.itemId);
        return ids;
    };
    // Within the same second the higher item id comes first, and the entry without a readable time
    // comes last.
    EXPECT_EQ(order(""), (std::vector<int64>{3, 2, 1, 4}));
    // Storing item 1 again with a later time changes its place as well as its text. It moves from
    // behind 3 and 2 to the front, and the searches below reach it there through its words.
    ASSERT_EQ(archive->StoreEntries("", {{1, "2024-06-01 08:00:00", "", "first words, later"}}),
              B_OK);
    EXPECT_EQ(order("words"), (std::vector<int64>{1, 3, 2, 4}));
    EXPECT_EQ(order("later"), std::vector<int64>{1});
    EXPECT_EQ(archive->CheckIndex(), B_OK);
    ArchivedEntry entry;
    ASSERT_EQ(archive->Entry("", 4, &entry), B_OK);
    // The time is handed back as it was stored, even though it could not be used for the order.
    EXPECT_EQ(entry.eventTime, "not a time");
}

// Gives each test a fresh archive with six entries in the user's own journal and one in "club".
// The item ids rise with the times, so newest first reads as falling ids in the expected results.
// The searches depend on the exact words here: a word added to a text can change the results of
// several cases.
class ArchiveSearchTest : public testing::Test {
protected:
    void SetUp() override {
        fArchive = OpenArchive(FreshArchivePath("search"));
        std::vector<SyncedEvent> own = {
            {1, "2023-06-01 08:00:00", "Morning", "We walked down to the lake before breakfast."},
            {2, "2023-07-15 19:30:00", "Am Seeufer", "Ein langer Abend mit Freunden."},
            {3, "2023-08-20 12:00:00", "", "Lakes and rivers, all of them by the sea."},
            {4, "2024-01-03 09:15:00", "Café", "Coffee at the Café Müller near the station."},
            {5, "2024-02-11 22:00:00", "東京", "東京 の 夜 was bright; by the lake of lights."},
            {6, "2024-03-01 07:00:00", "Rain", "Rain & wind, 100% of the day."},
        };
        // Index 5 is item 6. Neither "weather" nor "spring" occurs in any subject or text, so a
        // match on them has to come from the tags.
        own[5].properties.tags = {"Weather", "spring walks"};
        ASSERT_EQ(fArchive->StoreEntries("", own), B_OK);
        // Contains "lake" like items 1 and 5, so a search that strayed out of its journal would
        // show it.
        ASSERT_EQ(fArchive->StoreEntries("club", {{7, "2024-04-01 10:00:00", "Club", "The lake"}}),
                  B_OK);
    }

    // Returns the matching ids in listed order. The limit of 100 is far above the number of
    // entries, so the count of matches has to equal the number of rows.
    std::vector<int64> Found(const std::string& typed, const std::string& journal = "") {
        SearchResult result;
        EXPECT_EQ(fArchive->Search(journal, typed, 100, &result), B_OK) << typed;
        std::vector<int64> ids;
        for (const FoundEntry& entry : result.entries) ids.push_back(entry.itemId);
        EXPECT_EQ(result.matches, int64(ids.size())) << typed;
        return ids;
    }

    std::unique_ptr<JournalArchive> fArchive;
};

TEST_F(ArchiveSearchTest, WordsPrefixesPhrasesAndOtherScriptsFindTheirEntriesNewestFirst) {
    // What is typed, and the item ids expected in the order of the list.
    struct Case {
        const char* typed;
        std::vector<int64> found;
    };
    // An unquoted word matches as a prefix, so "lake" finds "Lakes" in 3, while the closed quotes
    // of "\"lake\"" ask for the whole word and drop it. "la" also reaches "langer" in 2. Several
    // words must all occur, in any order and across fields: "rain spring" joins the text and a tag
    // of 6. Case and accents do not count. Input without a word in it, such as "&" or a lone
    // quote, lists everything, as an empty search does.
    const Case cases[] = {
        {"lake", {5, 3, 1}},
        {"LAKE", {5, 3, 1}},
        {"\"lake\"", {5, 1}},
        {"lak", {5, 3, 1}},
        {"la", {5, 3, 2, 1}},
        {"\"by the lake\"", {5}},
        {"\"the lake", {5, 1}},
        {"lake walked", {1}},
        {"walked lake", {1}},
        {"cafe", {4}},
        {"müller", {4}},
        {"MULLER", {4}},
        {"東京", {5}},
        {"Seeufer", {2}},
        {"abend", {2}},
        {"100", {6}},
        {"lake nowhere", {}},
        {"weather", {6}},
        {"walk", {6, 1}},
        {"\"spring walks\"", {6}},
        {"rain spring", {6}},
        {"&", {6, 5, 4, 3, 2, 1}},
        {"", {6, 5, 4, 3, 2, 1}},
        {"\"", {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(Found(c.typed), c.found) << c.typed;
    EXPECT_EQ(Found("lake", "club"), std::vector<int64>{7});
    // An unknown journal gives an empty result and not an error.
    EXPECT_EQ(Found("lake", "nobody"), std::vector<int64>{});
}

TEST_F(ArchiveSearchTest, RowsMarkTheMatchingWordsAndALimitKeepsTheNewest) {
    SearchResult result;
    // The prefix "caf" marks the whole word it matched, accent included, between \x01 and \x02.
    ASSERT_EQ(fArchive->Search("", "caf", 10, &result), B_OK);
    ASSERT_EQ(result.entries.size(), 1u);
    const FoundEntry& row = result.entries[0];
    EXPECT_EQ(row.eventTime, "2024-01-03 09:15:00");
    // The literal is split because a hex escape takes in every hex digit that follows: in
    // "\x01Café" the letters C, a and f would become part of the number.
    EXPECT_EQ(row.subject,
              "\x01"
              "Café\x02");
    EXPECT_EQ(row.excerpt,
              "Coffee at the \x01"
              "Café\x02 Müller near the station.");
    ASSERT_EQ(fArchive->Search("", "spring", 10, &result), B_OK);
    ASSERT_EQ(result.entries.size(), 1u);
    // The tags come as one string joined by commas, and only the matching word is marked, not the
    // whole tag "spring walks".
    EXPECT_EQ(result.entries[0].tags, "Weather, \x01spring\x02 walks");
    // No word asked for: the start of the text, unmarked.
    ASSERT_EQ(fArchive->Search("", "", 2, &result), B_OK);
    ASSERT_EQ(result.entries.size(), 2u);
    // The limit cuts the rows to two, but matches still counts all six entries.
    EXPECT_EQ(result.matches, 6);
    EXPECT_EQ(result.entries[0].itemId, 6);
    EXPECT_EQ(result.entries[0].tags, "Weather, spring walks");
    EXPECT_EQ(result.entries[1].excerpt, "東京 の 夜 was bright; by the lake of lights.");
    ASSERT_EQ(fArchive->Search("", "lak", 2, &result), B_OK);
    // "lak" matches 5, 3 and 1; the limit of two keeps the newer ones, 5 and 3.
    EXPECT_EQ(result.matches, 3);
    ASSERT_EQ(result.entries.size(), 2u);
    EXPECT_EQ(result.entries[1].itemId, 3);
}

// The tags already used, for completing one as it is typed: from every journal, whatever the
// case of what is typed, the most used first, and only as the entries now have them.
TEST(JournalArchive, KnownTagsStartWithThePrefixAndFollowTheEntries) {
    std::unique_ptr<JournalArchive> archive = OpenArchive(FreshArchivePath("tags"));
    ASSERT_NE(archive, nullptr);
    // Makes an event whose subject and text contain none of the tags looked for, so that only its
    // tags matter.
    const auto tagged = [](int64 itemId, std::vector<std::string> tags) {
        SyncedEvent event{itemId, "2024-02-01 10:00:00", "", "text"};
        event.properties.tags = std::move(tags);
        return event;
    };
    // "garden" is used by three entries and the others by one each. "garden" and "Gardening" are
    // different tags with a common start, and "Über" tests a first letter outside ASCII.
    ASSERT_EQ(archive->StoreEntries("", {tagged(1, {"garden", "Gardening"}), tagged(2, {"garden"}),
                                         tagged(3, {"games", "garden"}), tagged(4, {"Über"})}),
              B_OK);
    ASSERT_EQ(archive->StoreEntries("club", {tagged(1, {"gallery"})}), B_OK);
    struct Case {
        const char* prefix;
        int32 limit;
        std::vector<std::string> tags;
    };
    // For "ga", "garden" leads with three uses; the others have one each and follow in
    // alphabetical order without regard to case. "gallery" comes from the club, as no journal is
    // asked for. With a limit of 1 the most used tag is the one kept.
    const Case cases[] = {
        {"ga", 10, {"garden", "gallery", "games", "Gardening"}},
        {"GAR", 10, {"garden", "Gardening"}},
        {"ga", 1, {"garden"}},
        {"Ü", 10, {"Über"}},
        {"x", 10, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> tags;
        ASSERT_EQ(archive->KnownTags(c.prefix, c.limit, &tags), B_OK);
        EXPECT_EQ(tags, c.tags) << c.prefix;
    }
    // An entry changed on the server, or one taken out, no longer lends its old tags.
    ASSERT_EQ(archive->StoreEntries("", {tagged(1, {"garden"}), tagged(3, {"garden"})}), B_OK);
    // The entry has to be marked by a listing before EraseDeleted will take it out, and "gallery"
    // with it.
    ASSERT_EQ(archive->ApplyListing("club", {{1, Action::kDelete, "2024-03-01 00:00:00"}}, ""),
              B_OK);
    ASSERT_EQ(archive->EraseDeleted("club", {1}), B_OK);
    std::vector<std::string> tags;
    ASSERT_EQ(archive->KnownTags("ga", 10, &tags), B_OK);
    EXPECT_EQ(tags, std::vector<std::string>{"garden"});
    EXPECT_EQ(archive->CheckIndex(), B_OK);
}

// Archives made by the versions before: their schemas, word for word, with entries written as
// they wrote them (row ids from the journal's, 1 << 50), one of them longer than the indexed part.
constexpr char kSchemaVersion2[] = R"sql(
CREATE TABLE journals(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,
    last_sync TEXT NOT NULL DEFAULT '', synced_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE entries(id INTEGER PRIMARY KEY, journal INTEGER NOT NULL REFERENCES journals(id),
    item_id INTEGER NOT NULL, event_time TEXT NOT NULL, UNIQUE(journal, item_id));
CREATE TABLE entry_texts(id INTEGER PRIMARY KEY REFERENCES entries(id), subject TEXT NOT NULL,
    text TEXT NOT NULL);
CREATE TABLE pending(journal INTEGER NOT NULL REFERENCES journals(id),
    item_id INTEGER NOT NULL, sync_time TEXT NOT NULL, PRIMARY KEY(journal, item_id))
    WITHOUT ROWID;
CREATE VIRTUAL TABLE entry_words USING fts5(subject, text, content='entry_texts',
    content_rowid='id', tokenize='unicode61 remove_diacritics 2', columnsize=0);
INSERT INTO journals(id, name, last_sync, synced_at) VALUES (1, '', '2024-05-01 00:00:00', 7);
INSERT INTO entries VALUES ((1 << 50) + 1, 1, 1, '2024-04-01 10:00:00'),
    ((1 << 50) + 2, 1, 2, '2024-04-02 10:00:00');
INSERT INTO pending VALUES (1, 3, '2024-05-01 00:00:00');
PRAGMA application_id = 1363296594;
PRAGMA user_version = 2;
)sql";
// Differs from version 2 in the deleted column with its partial index, in text_rest, which holds
// what a long text has beyond its first part, and in the two merge settings of the word index. The
// rows inserted are the same, so one set of checks serves each schema.
constexpr char kSchemaVersion3[] = R"sql(
CREATE TABLE journals(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,
    last_sync TEXT NOT NULL DEFAULT '', synced_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE entries(id INTEGER PRIMARY KEY, journal INTEGER NOT NULL REFERENCES journals(id),
    item_id INTEGER NOT NULL, event_time TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0,
    UNIQUE(journal, item_id));
CREATE INDEX entries_deleted ON entries(journal) WHERE deleted;
CREATE TABLE entry_texts(id INTEGER PRIMARY KEY REFERENCES entries(id), subject TEXT NOT NULL,
    text TEXT NOT NULL, text_rest TEXT NOT NULL DEFAULT '');
CREATE TABLE pending(journal INTEGER NOT NULL REFERENCES journals(id),
    item_id INTEGER NOT NULL, sync_time TEXT NOT NULL, PRIMARY KEY(journal, item_id))
    WITHOUT ROWID;
CREATE VIRTUAL TABLE entry_words USING fts5(subject, text, content='entry_texts',
    content_rowid='id', tokenize='unicode61 remove_diacritics 2', columnsize=0);
INSERT INTO entry_words(entry_words, rank) VALUES ('automerge', 16);
INSERT INTO entry_words(entry_words, rank) VALUES ('crisismerge', 64);
INSERT INTO journals(id, name, last_sync, synced_at) VALUES (1, '', '2024-05-01 00:00:00', 7);
INSERT INTO entries(id, journal, item_id, event_time) VALUES
    ((1 << 50) + 1, 1, 1, '2024-04-01 10:00:00'), ((1 << 50) + 2, 1, 2, '2024-04-02 10:00:00');
INSERT INTO pending VALUES (1, 3, '2024-05-01 00:00:00');
PRAGMA application_id = 1363296594;
PRAGMA user_version = 3;
)sql";
// Adds to version 3 the one-row table archive_state, whose CHECK allows no second row, and prefix
// tables for the first two and three letters of a word. The entries, the pending item and the sync
// times are again the same.
constexpr char kSchemaVersion4[] = R"sql(
CREATE TABLE journals(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,
    last_sync TEXT NOT NULL DEFAULT '', synced_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE entries(id INTEGER PRIMARY KEY, journal INTEGER NOT NULL REFERENCES journals(id),
    item_id INTEGER NOT NULL, event_time TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0,
    UNIQUE(journal, item_id));
CREATE INDEX entries_deleted ON entries(journal) WHERE deleted;
CREATE TABLE entry_texts(id INTEGER PRIMARY KEY REFERENCES entries(id), subject TEXT NOT NULL,
    text TEXT NOT NULL, text_rest TEXT NOT NULL DEFAULT '');
CREATE TABLE pending(journal INTEGER NOT NULL REFERENCES journals(id),
    item_id INTEGER NOT NULL, sync_time TEXT NOT NULL, PRIMARY KEY(journal, item_id))
    WITHOUT ROWID;
CREATE TABLE archive_state(id INTEGER PRIMARY KEY CHECK (id = 1),
    words_deferred INTEGER NOT NULL DEFAULT 0);
INSERT INTO archive_state(id) VALUES (1);
CREATE VIRTUAL TABLE entry_words USING fts5(subject, text, content='entry_texts',
    content_rowid='id', tokenize='unicode61 remove_diacritics 2', columnsize=0, prefix='2 3');
INSERT INTO entry_words(entry_words, rank) VALUES ('automerge', 16);
INSERT INTO entry_words(entry_words, rank) VALUES ('crisismerge', 64);
INSERT INTO journals(id, name, last_sync, synced_at) VALUES (1, '', '2024-05-01 00:00:00', 7);
INSERT INTO entries(id, journal, item_id, event_time) VALUES
    ((1 << 50) + 1, 1, 1, '2024-04-01 10:00:00'), ((1 << 50) + 2, 1, 2, '2024-04-02 10:00:00');
INSERT INTO pending VALUES (1, 3, '2024-05-01 00:00:00');
PRAGMA application_id = 1363296594;
PRAGMA user_version = 4;
)sql";

// A text of words, past the indexed part: "early" at its start, "lake" only far behind it.
std::string LongText(size_t size) {
    // The filler is 29 characters long, so the text before the ending can exceed size by up to 28.
    // It is pure ASCII, which makes bytes and characters the same, and neither "early" nor "lake"
    // occurs in the filler.
    std::string text = "early ";
    while (text.size() < size) text += "ordinary words of a long day ";
    return text + "by the lake";
}

// Opens the archive that schema and insertTexts (given the long text) make at path for a sync,
// which migrates it; what it held is kept, searched and written to.
void MigrateKeepingEntries(const char* schema, const char* insertTexts, const std::string& path) {
    // The closing "lake" lies at least 5000 bytes behind the indexed part.
    const std::string longText = LongText(JournalArchive::kIndexedBytes + 5000);
    {
        // The scope closes this connection before the archive is opened and migrated.
        std::unique_ptr<Database> database;
        ASSERT_EQ(Database::Open(path.c_str(), Database::OpenMode::kCreate, &database), B_OK);
        ASSERT_EQ(database->Execute(schema), B_OK) << database->ErrorText();
        // The schema has already inserted the rows of entries that these texts refer to. The
        // statement's ?1 is the long text, which two of the callers use twice to split it.
        Statement texts(database.get(), insertTexts);
        texts.Bind(1, longText);
        ASSERT_EQ(texts.Run(), B_OK);
        // The index only refers to entry_texts for its content and does not fill itself, so its
        // words are inserted here under the same row ids. In version 2 the text column holds the
        // whole long text, and "lake" is therefore indexed before the migration.
        ASSERT_EQ(database->Execute("INSERT INTO entry_words(rowid, subject, text)"
                                    " SELECT id, subject, text FROM entry_texts"),
                  B_OK);
    }
    JournalArchive::Opening opening;
    std::unique_ptr<JournalArchive> archive = OpenArchive(path, &opening);
    ASSERT_NE(archive, nullptr);
    // A rebuilt archive would open just as well but without its entries, so the way it was opened
    // is checked first.
    EXPECT_EQ(opening, JournalArchive::Opening::kOpened);
    JournalSyncState state;
    ASSERT_EQ(archive->State("", &state), B_OK);
    // These values are the ones the schemas insert: two entries, item 3 pending, and the two sync
    // times.
    EXPECT_EQ(state.entries, 2);
    EXPECT_EQ(state.pending, 1);
    EXPECT_EQ(state.lastSync, "2024-05-01 00:00:00");
    EXPECT_EQ(state.syncedAt, 7);
    ArchivedEntry entry;
    ASSERT_EQ(archive->Entry("", 2, &entry), B_OK);
    // The text comes back in one piece, whether the old schema kept it whole or in two columns.
    EXPECT_EQ(entry.text, longText);
    // The old tables have no place for properties or a link, so both read as empty until the entry
    // is stored again.
    EXPECT_EQ(entry.properties, EntryProperties());
    EXPECT_EQ(entry.url, "");
    EXPECT_EQ(archive->CheckIndex(), B_OK);
    SearchResult found;
    ASSERT_EQ(archive->Search("", "lake", 10, &found), B_OK);
    // "lake" stands only behind the indexed part. An index taken over unchanged from version 2
    // would still find it, so no match means that the words were indexed anew.
    EXPECT_EQ(found.matches, 0);
    ASSERT_EQ(archive->Search("", "walk", 10, &found), B_OK);
    EXPECT_EQ(found.matches, 1);
    // The new index's prefix tables hold the old entries' words.
    ASSERT_EQ(archive->Search("", "ea", 10, &found), B_OK);
    EXPECT_EQ(found.matches, 1);
    ASSERT_EQ(archive->Search("", "wal", 10, &found), B_OK);
    EXPECT_EQ(found.matches, 1);
    // Migrated once: searches open it, and deletions are marked in it.
    std::unique_ptr<JournalArchive> reader;
    EXPECT_EQ(JournalArchive::OpenExisting(path, &reader), B_OK);
    ASSERT_EQ(archive->ApplyListing("", {{1, SyncItem::Action::kDelete, "2024-06-01 00:00:00"}},
                                    "2024-06-01 00:00:00"),
              B_OK);
    // Read through the second connection, which has to see what the first one has just written.
    ASSERT_EQ(reader->State("", &state), B_OK);
    EXPECT_EQ(state.deleted, 1);
    // An entry brought again gets its properties, and its tags are found.
    SyncedEvent again{2, "2024-04-02 10:00:00", "Long", "Shorter now"};
    again.properties.tags = {"lakeside"};
    ASSERT_EQ(archive->StoreEntries("", {again}), B_OK);
    // The new text of item 2 is "Shorter now", so only its tag "lakeside" can match.
    ASSERT_EQ(reader->Search("", "lakes", 10, &found), B_OK);
    EXPECT_EQ(found.matches, 1);
    std::vector<std::string> tags;
    ASSERT_EQ(reader->KnownTags("lake", 10, &tags), B_OK);
    EXPECT_EQ(tags, std::vector<std::string>{"lakeside"});
    EXPECT_EQ(archive->CheckIndex(), B_OK);
    // Closes the writer, so that the last opening reads the migrated file afresh and finds nothing
    // left to rebuild.
    archive.reset();
    EXPECT_EQ(OpenArchive(path, &opening) != nullptr, true);
    EXPECT_EQ(opening, JournalArchive::Opening::kOpened);
}

TEST(JournalArchive, ArchivesOfTheSchemasBeforeAreMigratedKeepingTheirEntries) {
    struct OldSchema {
        const char* name;
        const char* schema;
        const char* texts;
    };
    // Each insert has to match its schema's columns: three in version 2, four in the others.
    // SQLite's substr counts from 1, so the first piece is characters 1 to 65536 and the second
    // starts at 65537, with nothing lost or doubled between them.
    const OldSchema schemas[] = {
        {"version2", kSchemaVersion2,
         "INSERT INTO entry_texts VALUES ((1 << 50) + 1, 'Short', 'A short walk'),"
         " ((1 << 50) + 2, 'Long', ?1)"},
        // Its long text split as it wrote it (the text is ASCII).
        {"version3", kSchemaVersion3,
         "INSERT INTO entry_texts VALUES ((1 << 50) + 1, 'Short', 'A short walk', ''),"
         " ((1 << 50) + 2, 'Long', substr(?1, 1, 65536), substr(?1, 65537))"},
        {"version4", kSchemaVersion4,
         "INSERT INTO entry_texts VALUES ((1 << 50) + 1, 'Short', 'A short walk', ''),"
         " ((1 << 50) + 2, 'Long', substr(?1, 1, 65536), substr(?1, 65537))"},
    };
    for (const OldSchema& old : schemas) {
        SCOPED_TRACE(old.name);
        // The name also becomes the file's name, so each schema is migrated in a file of its own.
        MigrateKeepingEntries(old.schema, old.texts, FreshArchivePath(old.name));
    }
}

// A text of many megabytes is kept whole, but only its start is indexed and excerpted, so a
// search over it costs what one over a page of text does; and a search can be ended as it runs.
TEST(JournalArchive, AHugeEntryIsKeptWholeAndSearchedOverItsStartOnly) {
    std::unique_ptr<JournalArchive> archive = OpenArchive(FreshArchivePath("huge"));
    // "early" opens this text and "lake" closes it, some 13 megabytes later. The small entry has
    // both words, which makes the difference between them visible.
    const std::string huge = LongText(13 * 1024 * 1024);
    ASSERT_EQ(archive->StoreEntries("", {{1, "2024-01-01 10:00:00", "Huge", huge},
                                         {2, "2024-01-02 10:00:00", "Small", "early lake"}}),
              B_OK);
    ArchivedEntry entry;
    ASSERT_EQ(archive->Entry("", 1, &entry), B_OK);
    EXPECT_EQ(entry.text, huge);
    SearchResult found;
    ASSERT_EQ(archive->Search("", "lake", 10, &found), B_OK);
    // Only the small entry: the huge one's "lake" is kept but not indexed.
    EXPECT_EQ(found.matches, 1);
    ASSERT_EQ(archive->Search("", "ear", 10, &found), B_OK);
    ASSERT_EQ(found.matches, 2);
    // The excerpt stays short whether a word was matched or, as in the empty search below, the
    // start of the text is shown.
    for (const FoundEntry& row : found.entries) EXPECT_LT(row.excerpt.size(), 400u);
    ASSERT_EQ(archive->Search("", "", 10, &found), B_OK);
    for (const FoundEntry& row : found.entries) EXPECT_LT(row.excerpt.size(), 400u);

    int asked = 0;
    // Answers no twice and yes the third time.
    const SearchOptions cancelling{.withDeleted = false,
                                   .cancelled = [&asked] { return ++asked > 2; }};
    // Adds 3000 entries, items 10 to 3009, so that the search has enough to do to ask a third
    // time. "o" matches each of them through "of".
    ASSERT_EQ(archive->StoreEntries("", SomeEvents(3000, 10)), B_OK);
    EXPECT_EQ(archive->Search("", "o", 10, &found, cancelling), B_INTERRUPTED);
    // Rows found before the end are not handed out, and those of the search before are gone too.
    EXPECT_TRUE(found.entries.empty());
    // The search stopped at the first yes and did not ask again.
    EXPECT_EQ(asked, 3);
    // The connection goes on searching after the end of one search.
    ASSERT_EQ(archive->Search("", "early", 10, &found), B_OK);
    EXPECT_EQ(found.matches, 2);
}

// A common prefix is counted no further than the cap, whichever way the count is made; fewer
// matches are counted exactly.
// A list shows a few rows at once: only those come marked and excerpted, and the others' texts
// are made by their places when they are shown, as the whole search would have made them.
TEST_F(ArchiveSearchTest, OnlyTheFirstRowsComeWithTextsTheOthersByTheirPlaces) {
    // Gathers what must be equal in a row made at once and one made later, so that a single
    // comparison covers it.
    const auto texts = [](const FoundEntry& row) {
        return std::tuple(row.itemId, row.subject, row.excerpt, row.row, row.withTexts);
    };
    // One input that goes through the word index and two that have no words and list everything.
    for (const char* typed : {"la", "", "&"}) {
        SCOPED_TRACE(typed);
        SearchResult whole, first, none;
        ASSERT_EQ(fArchive->Search("", typed, 100, &whole), B_OK);
        ASSERT_EQ(fArchive->Search("", typed, 100, &first, {.cancelled = nullptr, .withTexts = 1}),
                  B_OK);
        ASSERT_EQ(fArchive->Search("", typed, 100, &none, {.cancelled = nullptr, .withTexts = 0}),
                  B_OK);
        // The rows at 1 and 2 are used below. "la" gives the fewest, the four items 5, 3, 2 and 1.
        ASSERT_GE(whole.entries.size(), 4u);
        ASSERT_EQ(first.entries.size(), whole.entries.size());
        ASSERT_EQ(none.entries.size(), whole.entries.size());
        EXPECT_EQ(first.matches, whole.matches);
        EXPECT_EQ(texts(first.entries[0]), texts(whole.entries[0]));
        for (size_t i = 0; i < whole.entries.size(); i++) {
            // The first row of first has its texts, so the bare form of row 0 is taken from none
            // and that of the others from first.
            const FoundEntry& bare = i == 0 ? none.entries[0] : first.entries[i];
            EXPECT_EQ(bare.itemId, whole.entries[i].itemId);
            EXPECT_EQ(bare.row, whole.entries[i].row);
            EXPECT_FALSE(bare.withTexts);
            EXPECT_EQ(bare.subject + bare.excerpt, "");
            if (i > 0) {
                // The places fall strictly down the list, so two of them enclose a run of
                // neighbouring rows. Texts relies on that when it is given a first and a last
                // place.
                EXPECT_LT(whole.entries[i].row, whole.entries[i - 1].row);
            }
        }
        std::vector<FoundEntry> made;
        // The newer row, with the higher place, is given first, and both ends are included: two
        // places make two rows.
        ASSERT_EQ(fArchive->Texts("", typed, first.entries[1].row, first.entries[2].row, {}, &made),
                  B_OK);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(texts(made[0]), texts(whole.entries[1]));
        EXPECT_EQ(texts(made[1]), texts(whole.entries[2]));
        // Places of one journal name no rows of another.
        ASSERT_EQ(fArchive->Texts("club", typed, whole.entries[0].row, whole.entries.back().row, {},
                                  &made),
                  B_OK);
        EXPECT_TRUE(made.empty());
    }
}

TEST(JournalArchive, MatchesAreCountedUpToTheCap) {
    std::unique_ptr<JournalArchive> archive = OpenArchive(FreshArchivePath("capped"));
    // Items 1 to 1200 each contain "text" and their own number.
    ASSERT_EQ(archive->StoreEntries("", SomeEvents(1200)), B_OK);
    struct Case {
        const char* query;
        bool withDeleted;
        int64 matches;
        bool more;
    };
    // Runs one search and checks the count, whether there is more than was counted, and the rows,
    // which stop at 50 or at the number of matches if that is smaller.
    const auto expect = [&](const Case& expected) {
        SCOPED_TRACE(std::string(expected.query) + (expected.withDeleted ? " with deleted" : ""));
        SearchResult found;
        ASSERT_EQ(archive->Search("", expected.query, 50, &found, {expected.withDeleted, {}}),
                  B_OK);
        EXPECT_EQ(found.matches, expected.matches);
        EXPECT_EQ(found.moreMatches, expected.more);
        EXPECT_EQ(found.entries.size(), size_t(std::min<int64>(50, expected.matches)));
    };
    // The texts of numbers starting with 1: 1, 10-19, 100-199, 1000-1200.
    for (const Case& expected :
         {Case{"te", false, 1000, true}, Case{"\"number 1", false, 312, false}})
        expect(expected);
    std::vector<SyncItem> deletions;
    for (int64 id = 1; id <= 300; id++)
        deletions.push_back({id, Action::kDelete, "2024-06-01 00:00:00"});
    ASSERT_EQ(archive->ApplyListing("", deletions, "2024-06-01 00:00:00"), B_OK);
    // Marking 1 to 300 leaves 900 entries, now few enough to be counted exactly; with the deleted
    // ones there are 1200 again and the cap applies. Of the marked numbers 1 + 10 + 100 start with
    // 1, so 312 - 111 = 201 remain.
    for (const Case& expected : {Case{"te", false, 900, false}, Case{"te", true, 1000, true},
                                 Case{"\"number 1", false, 201, false}})
        expect(expected);
}

// A first sync's entries are indexed once, at its end, or, when it ended before, at the next
// opening for a sync; until then a search finds none of their words, and the index's check
// holds. An archive that has entries indexes each as it comes.
TEST(JournalArchive, AFirstSyncsIndexIsBuiltAtItsEndOrAtTheNextOpening) {
    const std::string path = FreshArchivePath("deferred");
    const auto matches = [](JournalArchive* archive, const char* query) {
        SearchResult found;
        EXPECT_EQ(archive->Search("", query, 10, &found), B_OK);
        return found.matches;
    };
    {
        // Ends without IndexDeferredWords, as a first sync does that is cut off. What was put off
        // has to be remembered in the file, since this object is gone when the next opening needs
        // it.
        std::unique_ptr<JournalArchive> killed = OpenArchive(path);
        // Has to come before the first entries are stored, because it only takes effect in an
        // empty archive.
        ASSERT_EQ(killed->DeferWordsIfEmpty(), B_OK);
        ASSERT_EQ(killed->StoreEntries("", SomeEvents(3)), B_OK);
        ASSERT_EQ(killed->ApplyListing("", {{2, Action::kDelete, "2024-06-01 00:00:00"}},
                                       "2024-06-01 00:00:00"),
                  B_OK);
        int64 erased = 0;
        // Item 2 is taken out before its words were ever indexed. Removing words the index does
        // not have could spoil it, which CheckIndex would show below.
        ASSERT_EQ(killed->EraseDeleted("", {2}, &erased), B_OK);
        EXPECT_EQ(erased, 1);
        EXPECT_EQ(matches(killed.get(), "text"), 0);
        // An empty search needs no words and lists the two remaining entries already.
        EXPECT_EQ(matches(killed.get(), ""), 2);
        EXPECT_EQ(killed->CheckIndex(), B_OK);
    }
    std::unique_ptr<JournalArchive> reader;
    ASSERT_EQ(JournalArchive::OpenExisting(path, &reader), B_OK);
    // Opening for a search does not build the index, so the words are still missing.
    EXPECT_EQ(matches(reader.get(), "text"), 0);
    std::unique_ptr<JournalArchive> archive = OpenArchive(path);
    // OpenArchive has indexed the two entries, and the reader that was open before sees it without
    // being opened again.
    EXPECT_EQ(matches(reader.get(), "text"), 2);
    EXPECT_EQ(archive->CheckIndex(), B_OK);
    // The archive has entries now, so this puts nothing off: the entry stored next is found at
    // once, making three.
    ASSERT_EQ(archive->DeferWordsIfEmpty(), B_OK);
    ASSERT_EQ(archive->StoreEntries("", SomeEvents(1, 10)), B_OK);
    EXPECT_EQ(matches(reader.get(), "text"), 3);

    // The regular course: put off, store, then index at the end, in an archive that stays open
    // throughout. The two letters of "te" also go through the index's prefix tables.
    std::unique_ptr<JournalArchive> synced = OpenArchive(FreshArchivePath("deferred-synced"));
    ASSERT_EQ(synced->DeferWordsIfEmpty(), B_OK);
    ASSERT_EQ(synced->StoreEntries("", SomeEvents(3)), B_OK);
    ASSERT_EQ(synced->IndexDeferredWords(), B_OK);
    EXPECT_EQ(matches(synced.get(), "te"), 3);
    EXPECT_EQ(synced->CheckIndex(), B_OK);
}

}  // namespace
