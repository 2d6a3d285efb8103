#include "JournalArchive.h"

#include <algorithm>
#include <limits>

#include "ArchiveQuery.h"
#include "Database.h"
#include "EntryProperties.h"
#include "Statement.h"

namespace {

// "QBAR": tells our archives from other database files.
constexpr int64 kApplicationId = 0x51424152;
// How much of a text a row shows when no word of it matched.
constexpr int64 kExcerptCharacters = 160;
// Words around the first match in a matching text.
constexpr int32 kExcerptWords = 24;

// An entry's row id orders it: its journal, then its event time, then a slot for entries of the
// same second. The word index hands out matches in row id order, so the newest matches of a
// journal are the first ones it finds going down from the journal's highest row id.
constexpr int kSlotBits = 16;
constexpr int kSecondBits = 34;  // seconds from 1900 on, into the 25th century
constexpr int64 kMaxJournalId = (int64(1) << 10) - 1;
constexpr int64 kSecondsBefore1970 = 2208988800;

int64 JournalLowestId(int64 journalId) { return journalId << (kSecondBits + kSlotBits); }
int64 JournalHighestId(int64 journalId) { return JournalLowestId(journalId + 1) - 1; }

// The first row id of the entry's second; an event time that is no time text counts as the
// earliest.
int64 SecondFirstId(int64 journalId, const std::string& eventTime) {
    const int64 seconds = SyncRequest::Seconds(eventTime).value_or(-kSecondsBefore1970);
    const int64 since1900 =
        std::clamp<int64>(seconds + kSecondsBefore1970, 0, (int64(1) << kSecondBits) - 1);
    return JournalLowestId(journalId) | (since1900 << kSlotBits);
}

// Entries are split in two: a narrow table that orders and filters them, and their texts, which
// only the rows shown and the word index read. The word index is written by our own statements,
// not by triggers: a trigger's write runs in a statement savepoint, at which the index writes
// out what it holds in memory, so every entry became a segment of its own to be merged again.
// Pending entries have no index by time: a sync reads their times once, as it starts fetching,
// and keeps them. An entry the server lists as deleted stays, marked; the partial index finds a
// journal's marked ones without reading the others. Of a text, the first kIndexedBytes are in
// "text", which the word index, the excerpts and the highlights read, and the rest in
// "text_rest", which only reading the whole entry does. The entry's tags sit beside its texts,
// in the word index too, with the rest of what the server keeps with it; each tag is also a row
// of "entry_tags", whose order by tag finds the known tags that start so.
constexpr char kSchema[] = R"sql(
CREATE TABLE journals(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    last_sync TEXT NOT NULL DEFAULT '',
    synced_at INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE entries(
    id INTEGER PRIMARY KEY,
    journal INTEGER NOT NULL REFERENCES journals(id),
    item_id INTEGER NOT NULL,
    event_time TEXT NOT NULL,
    deleted INTEGER NOT NULL DEFAULT 0,
    UNIQUE(journal, item_id)
);
CREATE INDEX entries_deleted ON entries(journal) WHERE deleted;
CREATE TABLE entry_texts(
    id INTEGER PRIMARY KEY REFERENCES entries(id),
    subject TEXT NOT NULL,
    text TEXT NOT NULL,
    text_rest TEXT NOT NULL DEFAULT '',
    tags TEXT NOT NULL DEFAULT '',
    backdated INTEGER NOT NULL DEFAULT 0,
    no_comments INTEGER NOT NULL DEFAULT 0,
    screening TEXT NOT NULL DEFAULT '',
    mood TEXT NOT NULL DEFAULT '',
    mood_id TEXT NOT NULL DEFAULT '',
    music TEXT NOT NULL DEFAULT '',
    picture TEXT NOT NULL DEFAULT '',
    security TEXT NOT NULL DEFAULT 'public',
    allow_mask INTEGER NOT NULL DEFAULT 0,
    anum INTEGER NOT NULL DEFAULT 0,
    url TEXT NOT NULL DEFAULT ''
);
CREATE TABLE entry_tags(
    tag TEXT NOT NULL COLLATE NOCASE,
    id INTEGER NOT NULL REFERENCES entries(id),
    PRIMARY KEY(tag, id)
) WITHOUT ROWID;
CREATE INDEX entry_tags_entry ON entry_tags(id);
CREATE TABLE pending(
    journal INTEGER NOT NULL REFERENCES journals(id),
    item_id INTEGER NOT NULL,
    sync_time TEXT NOT NULL,
    PRIMARY KEY(journal, item_id)
) WITHOUT ROWID;
)sql";

// The word index, with tables of the two- and three-character prefixes of its words, so that a
// search as the first characters are typed reads one list instead of merging every word's. A
// first sync stores its entries unindexed and has the index built once at its end; while
// "words_deferred" says so, no statement writes to the index.
constexpr char kArchiveState[] = R"sql(
CREATE TABLE archive_state(
    id INTEGER PRIMARY KEY CHECK (id = 1),
    words_deferred INTEGER NOT NULL DEFAULT 0
);
INSERT INTO archive_state(id) VALUES (1);
)sql";
constexpr char kWordIndex[] = R"sql(
CREATE VIRTUAL TABLE entry_words USING fts5(
    subject, text, tags, content='entry_texts', content_rowid='id',
    tokenize='unicode61 remove_diacritics 2', columnsize=0, prefix='2 3'
);
INSERT INTO entry_words(entry_words, rank) VALUES ('automerge', 16);
INSERT INTO entry_words(entry_words, rank) VALUES ('crisismerge', 64);
)sql";

// Version 2 had neither the mark nor the split; its entries are kept and its long texts split.
constexpr char kMigrationFrom2[] = R"sql(
ALTER TABLE entries ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0;
CREATE INDEX entries_deleted ON entries(journal) WHERE deleted;
ALTER TABLE entry_texts ADD COLUMN text_rest TEXT NOT NULL DEFAULT '';
)sql";
// Version 4 kept no properties: its entries get the defaults, and those the server changes get
// theirs as they are brought again.
constexpr char kMigrationFrom4[] = R"sql(
ALTER TABLE entry_texts ADD COLUMN tags TEXT NOT NULL DEFAULT '';
ALTER TABLE entry_texts ADD COLUMN backdated INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entry_texts ADD COLUMN no_comments INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entry_texts ADD COLUMN screening TEXT NOT NULL DEFAULT '';
ALTER TABLE entry_texts ADD COLUMN mood TEXT NOT NULL DEFAULT '';
ALTER TABLE entry_texts ADD COLUMN mood_id TEXT NOT NULL DEFAULT '';
ALTER TABLE entry_texts ADD COLUMN music TEXT NOT NULL DEFAULT '';
ALTER TABLE entry_texts ADD COLUMN picture TEXT NOT NULL DEFAULT '';
ALTER TABLE entry_texts ADD COLUMN security TEXT NOT NULL DEFAULT 'public';
ALTER TABLE entry_texts ADD COLUMN allow_mask INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entry_texts ADD COLUMN anum INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entry_texts ADD COLUMN url TEXT NOT NULL DEFAULT '';
CREATE TABLE entry_tags(
    tag TEXT NOT NULL COLLATE NOCASE,
    id INTEGER NOT NULL REFERENCES entries(id),
    PRIMARY KEY(tag, id)
) WITHOUT ROWID;
CREATE INDEX entry_tags_entry ON entry_tags(id);
)sql";
// The word index of versions 3 and 4 lacks a column for the tags, and version 3's the prefix
// tables, which an index cannot gain: it is made anew.
constexpr char kDropWordIndex[] = "DROP TABLE entry_words;";
constexpr int64 kOldestMigratable = 2;

// How much of text goes into the indexed part: at most kIndexedBytes, not splitting a character.
size_t IndexedLength(const std::string& text) {
    size_t length = JournalArchive::kIndexedBytes;
    if (text.size() <= length) return text.size();
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) length--;
    return length;
}

// Each connection: the log beside the file; a commit survives a crash of the program, and a
// power cut can lose only the last ones, which the next sync brings again.
constexpr char kConnectionSettings[] =
    "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;";

// The whole texts, both parts of each, and the properties.
constexpr char kWholeEntries[] =
    "SELECT item_id, event_time, subject, text || text_rest, deleted, tags, backdated,"
    " no_comments, screening, mood, mood_id, music, picture, security, allow_mask, anum, url"
    " FROM entries JOIN entry_texts ON entry_texts.id = entries.id"
    " WHERE journal = (SELECT id FROM journals WHERE name = ?1)";

ArchivedEntry ReadEntry(const Statement& select) {
    ArchivedEntry entry{select.ColumnInt64(0), select.ColumnText(1), select.ColumnText(2),
                        select.ColumnText(3), select.ColumnInt64(4) != 0};
    EntryProperties& properties = entry.properties;
    properties.tags = SplitTags(select.ColumnText(5));
    properties.backdated = select.ColumnInt64(6) != 0;
    properties.noComments = select.ColumnInt64(7) != 0;
    properties.screening = select.ColumnText(8);
    properties.mood = select.ColumnText(9);
    properties.moodId = select.ColumnText(10);
    properties.music = select.ColumnText(11);
    properties.picture = select.ColumnText(12);
    properties.security = select.ColumnText(13);
    properties.allowMask = uint32(select.ColumnInt64(14));
    entry.anum = select.ColumnInt64(15);
    entry.url = select.ColumnText(16);
    return entry;
}

}  // namespace

// The statements that change entries, prepared once for the connection's life: a sync runs them
// for every entry of every page.
class JournalArchive::Writer {
public:
    explicit Writer(Database* database)
        : fFind(database, "SELECT id FROM entries WHERE journal = ?1 AND item_id = ?2"),
          fRetime(database, "UPDATE entries SET event_time = ?2, deleted = 0 WHERE id = ?1"),
          fLastSlot(database, "SELECT max(id) FROM entries WHERE id BETWEEN ?1 AND ?2"),
          fInsert(database,
                  "INSERT INTO entries(id, journal, item_id, event_time) VALUES (?1, ?2, ?3, ?4)"),
          fStoreTexts(database,
                      "INSERT OR REPLACE INTO entry_texts(id, subject, text, text_rest, tags,"
                      " backdated, no_comments, screening, mood, mood_id, music, picture,"
                      " security, allow_mask, anum, url) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8,"
                      " ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"),
          fIndex(database,
                 "INSERT INTO entry_words(rowid, subject, text, tags) VALUES (?1, ?2, ?3, ?4)"),
          // The index forgets a text only when told the words it had.
          fUnindex(database,
                   "INSERT INTO entry_words(entry_words, rowid, subject, text, tags)"
                   " SELECT 'delete', id, subject, text, tags FROM entry_texts WHERE id = ?1"),
          fAddTag(database, "INSERT OR IGNORE INTO entry_tags(tag, id) VALUES (?1, ?2)"),
          fRemoveTags(database, "DELETE FROM entry_tags WHERE id = ?1"),
          fRemoveTexts(database, "DELETE FROM entry_texts WHERE id = ?1"),
          fRemoveEntry(database, "DELETE FROM entries WHERE id = ?1"),
          fMark(database, "UPDATE entries SET deleted = 1 WHERE id = ?1 AND NOT deleted"),
          fIsMarked(database, "SELECT deleted FROM entries WHERE id = ?1"),
          fPend(database,
                "INSERT OR REPLACE INTO pending(journal, item_id, sync_time) VALUES (?1, ?2, ?3)"),
          fUnpend(database, "DELETE FROM pending WHERE journal = ?1 AND item_id = ?2"),
          fDeferred(database, "SELECT words_deferred FROM archive_state"),
          fDatabase(database) {}

    status_t InitCheck() const {
        for (const Statement* statement :
             {&fFind, &fRetime, &fLastSlot, &fInsert, &fStoreTexts, &fIndex, &fUnindex, &fAddTag,
              &fRemoveTags, &fRemoveTexts, &fRemoveEntry, &fMark, &fIsMarked, &fPend, &fUnpend,
              &fDeferred})
            if (status_t status = statement->InitCheck(); status != B_OK) return status;
        return B_OK;
    }

    // Reads, at the start of each change, whether the word index is written as entries change,
    // or built once when a first sync ends.
    status_t ReadIndexing() {
        bool hasRow = false;
        status_t status = fDeferred.Step(&hasRow);
        fIndexing = !hasRow || fDeferred.ColumnInt64(0) == 0;
        fDeferred.Reset();
        return status;
    }

    // Stores the event (replacing an older copy); *wasPending tells whether it was pending.
    status_t Store(int64 journalId, const SyncedEvent& event, bool* wasPending) {
        *wasPending = false;
        bool found = false;
        int64 id = 0;
        status_t status = _Find(journalId, event.itemId, &found, &id);
        if (status != B_OK) return status;
        const int64 second = SecondFirstId(journalId, event.eventTime);
        if (found && (id >> kSlotBits) == (second >> kSlotBits)) {
            fRetime.Bind(1, id);
            fRetime.Bind(2, event.eventTime);
            if ((status = fRetime.Run()) != B_OK || (status = Unindex(id)) != B_OK ||
                (status = _RemoveTags(id)) != B_OK)
                return status;
        } else {
            // A new entry, or one whose time moved: it takes the next slot of its second.
            if (found && (status = _RemoveById(id)) != B_OK) return status;
            if ((status = _FreeSlot(second, &id)) != B_OK) return status;
            fInsert.Bind(1, id);
            fInsert.Bind(2, journalId);
            fInsert.Bind(3, event.itemId);
            fInsert.Bind(4, event.eventTime);
            if ((status = fInsert.Run()) != B_OK) return status;
        }
        if ((status = StoreTexts(id, event)) != B_OK) return status;
        fUnpend.Bind(1, journalId);
        fUnpend.Bind(2, event.itemId);
        if ((status = fUnpend.Run()) != B_OK) return status;
        *wasPending = fDatabase->Changes() > 0;
        return B_OK;
    }

    // Writes the texts, tags and properties of the event under row id id and indexes the
    // texts' indexed part and the tags; neither the index nor the tags may hold the entry.
    status_t StoreTexts(int64 id, const SyncedEvent& event) {
        const size_t indexed = IndexedLength(event.text);
        const std::string head = event.text.substr(0, indexed);
        const EntryProperties& properties = event.properties;
        const std::string tags = JoinTags(properties.tags);
        fStoreTexts.Bind(1, id);
        fStoreTexts.Bind(2, event.subject);
        fStoreTexts.Bind(3, head);
        fStoreTexts.Bind(4, event.text.substr(indexed));
        fStoreTexts.Bind(5, tags);
        fStoreTexts.Bind(6, int64(properties.backdated));
        fStoreTexts.Bind(7, int64(properties.noComments));
        fStoreTexts.Bind(8, properties.screening);
        fStoreTexts.Bind(9, properties.mood);
        fStoreTexts.Bind(10, properties.moodId);
        fStoreTexts.Bind(11, properties.music);
        fStoreTexts.Bind(12, properties.picture);
        fStoreTexts.Bind(13, properties.security);
        fStoreTexts.Bind(14, int64(properties.allowMask));
        fStoreTexts.Bind(15, event.anum);
        fStoreTexts.Bind(16, event.url);
        status_t status = fStoreTexts.Run();
        for (const std::string& tag : properties.tags) {
            if (status != B_OK) return status;
            fAddTag.Bind(1, tag);
            fAddTag.Bind(2, id);
            status = fAddTag.Run();
        }
        if (status != B_OK || !fIndexing) return status;
        fIndex.Bind(1, id);
        fIndex.Bind(2, event.subject);
        fIndex.Bind(3, head);
        fIndex.Bind(4, tags);
        return fIndex.Run();
    }

    // Marks the entry as deleted on the server, and takes it out of the pending ones; *marked
    // tells whether the archive had it unmarked.
    status_t Mark(int64 journalId, int64 itemId, bool* marked) {
        *marked = false;
        bool found = false;
        int64 id = 0;
        status_t status = _Find(journalId, itemId, &found, &id);
        if (status != B_OK) return status;
        if (found) {
            fMark.Bind(1, id);
            if ((status = fMark.Run()) != B_OK) return status;
            *marked = fDatabase->Changes() > 0;
        }
        fUnpend.Bind(1, journalId);
        fUnpend.Bind(2, itemId);
        return fUnpend.Run();
    }

    // Takes a marked entry out, with its texts and words; one that a later page brought again
    // stays. *erased tells whether it went.
    status_t Erase(int64 journalId, int64 itemId, bool* erased) {
        *erased = false;
        bool found = false;
        int64 id = 0;
        status_t status = _Find(journalId, itemId, &found, &id);
        if (status != B_OK || !found) return status;
        fIsMarked.Bind(1, id);
        bool hasRow = false;
        status = fIsMarked.Step(&hasRow);
        const bool marked = hasRow && fIsMarked.ColumnInt64(0) != 0;
        fIsMarked.Reset();
        if (status != B_OK || !marked) return status;
        *erased = true;
        return _RemoveById(id);
    }

    // Forgets the words of the entry with row id id.
    status_t Unindex(int64 id) {
        if (!fIndexing) return B_OK;
        fUnindex.Bind(1, id);
        return fUnindex.Run();
    }

    status_t Pend(int64 journalId, int64 itemId, const std::string& syncTime) {
        fPend.Bind(1, journalId);
        fPend.Bind(2, itemId);
        fPend.Bind(3, syncTime);
        return fPend.Run();
    }

private:
    status_t _Find(int64 journalId, int64 itemId, bool* found, int64* id) {
        fFind.Bind(1, journalId);
        fFind.Bind(2, itemId);
        status_t status = fFind.Step(found);
        *id = *found ? fFind.ColumnInt64(0) : 0;
        fFind.Reset();
        return status;
    }

    // The first row id after the last one taken in the second that starts at second.
    status_t _FreeSlot(int64 second, int64* id) {
        constexpr int64 kLastSlot = (int64(1) << kSlotBits) - 1;
        fLastSlot.Bind(1, second);
        fLastSlot.Bind(2, second + kLastSlot);
        bool hasRow = false;
        status_t status = fLastSlot.Step(&hasRow);
        const bool empty = fLastSlot.ColumnIsNull(0);
        *id = empty ? second : fLastSlot.ColumnInt64(0) + 1;
        fLastSlot.Reset();
        if (status != B_OK) return status;
        return *id > second + kLastSlot ? B_BAD_DATA : B_OK;
    }

    status_t _RemoveTags(int64 id) {
        fRemoveTags.Bind(1, id);
        return fRemoveTags.Run();
    }

    status_t _RemoveById(int64 id) {
        status_t status = Unindex(id);
        for (Statement* statement : {&fRemoveTags, &fRemoveTexts, &fRemoveEntry}) {
            if (status != B_OK) return status;
            statement->Bind(1, id);
            status = statement->Run();
        }
        return status;
    }

    Statement fFind, fRetime, fLastSlot, fInsert, fStoreTexts, fIndex, fUnindex, fAddTag,
        fRemoveTags, fRemoveTexts, fRemoveEntry, fMark, fIsMarked, fPend, fUnpend, fDeferred;
    Database* fDatabase;
    bool fIndexing = true;
};

// The statements of searches, prepared once for the connection's life: a search runs at every
// keystroke. Each is reset once read, so that no read stays open between searches.
class JournalArchive::Searcher {
public:
    explicit Searcher(Database* database)
        : fJournal(database, "SELECT id FROM journals WHERE name = ?1"),
          fNewest(database, NewestRows(true).c_str()),
          fNewestBare(database, NewestRows(false).c_str()),
          fNewestCount(database,
                       "SELECT count(*) FROM entries WHERE journal = ?1 AND (?2 OR NOT deleted)"),
          fMatching(database, MatchingRows(true).c_str()),
          fMatchingBare(database, MatchingRows(false).c_str()),
          fAnyMarked(database,
                     "SELECT EXISTS(SELECT 1 FROM entries WHERE journal = ?1 AND deleted)"),
          // Counted up to one past the cap: a common prefix is not counted through every entry.
          fCount(database,
                 "SELECT count(*) FROM (SELECT 1 FROM entry_words WHERE entry_words MATCH ?3"
                 " AND rowid BETWEEN ?1 AND ?2 LIMIT ?4)"),
          fCountUnmarked(database,
                         "SELECT count(*) FROM (SELECT 1 FROM entry_words CROSS JOIN entries"
                         " ON entries.id = entry_words.rowid WHERE entry_words MATCH ?3"
                         " AND entry_words.rowid BETWEEN ?1 AND ?2 AND NOT deleted LIMIT ?4)") {}

    status_t InitCheck() const {
        for (const Statement* statement :
             {&fJournal, &fNewest, &fNewestBare, &fNewestCount, &fMatching, &fMatchingBare,
              &fAnyMarked, &fCount, &fCountUnmarked})
            if (status_t status = statement->InitCheck(); status != B_OK) return status;
        return B_OK;
    }

    // The journal's row id, 0 when the archive has none of that name.
    status_t JournalId(const std::string& journal, int64* id) {
        fJournal.Bind(1, journal);
        bool found = false;
        status_t status = fJournal.Step(&found);
        *id = found ? fJournal.ColumnInt64(0) : 0;
        fJournal.Reset();
        return status;
    }

    status_t Newest(int64 journalId, int32 limit, int32 withTexts, bool withDeleted,
                    SearchResult* result) {
        status_t status = _ReadRange(&fNewest, &fNewestBare, JournalLowestId(journalId),
                                     JournalHighestId(journalId), limit, withTexts, "", withDeleted,
                                     &result->entries);
        if (status != B_OK) return status;
        fNewestCount.Bind(1, journalId);
        fNewestCount.Bind(2, int64(withDeleted));
        return _ReadCount(&fNewestCount, &result->matches);
    }

    // The index finds the newest matches first and stops at the limit, so only they are read,
    // and only the first withTexts of them have their subjects marked and their excerpts made;
    // counting them reads the index alone, unless the journal has entries marked deleted that
    // are to be left out.
    status_t Matching(int64 journalId, const std::string& query, int32 limit, int32 withTexts,
                      bool withDeleted, SearchResult* result) {
        status_t status = _ReadRange(&fMatching, &fMatchingBare, JournalLowestId(journalId),
                                     JournalHighestId(journalId), limit, withTexts, query,
                                     withDeleted, &result->entries);
        if (status != B_OK) return status;
        int64 marked = 0;
        if (!withDeleted) {
            fAnyMarked.Bind(1, journalId);
            if ((status = _ReadCount(&fAnyMarked, &marked)) != B_OK) return status;
        }
        Statement& count = marked == 0 ? fCount : fCountUnmarked;
        count.Bind(1, JournalLowestId(journalId));
        count.Bind(2, JournalHighestId(journalId));
        count.Bind(3, query);
        count.Bind(4, kCountedMatches + 1);
        int64 counted = 0;
        if ((status = _ReadCount(&count, &counted)) != B_OK) return status;
        result->matches = std::min(counted, kCountedMatches);
        result->moreMatches = counted > kCountedMatches;
        return B_OK;
    }

    // The rows found between the row ids low and high, with their texts.
    status_t Texts(int64 low, int64 high, const std::string& query, bool withDeleted,
                   std::vector<FoundEntry>* rows) {
        return _Read(query.empty() ? &fNewest : &fMatching, low, high,
                     std::numeric_limits<int32>::max(), query, withDeleted, true, rows);
    }

private:
    // Every row statement reads ?1 and ?2 (the row ids between which it looks), ?3 (its limit),
    // ?5 (whether entries marked deleted count) and, when it matches, ?4 (the query; bound but
    // unused in the others). The columns are item id, event time, subject, excerpt, mark, tags
    // and row id; without texts the subject, the excerpt and the tags are empty, and no text is
    // read.
    static std::string NewestRows(bool texts) {
        return std::string("SELECT item_id, event_time, ") +
               (texts ? "subject, substr(text, 1, " + std::to_string(kExcerptCharacters) + ")"
                      : std::string("'', ''")) +
               ", deleted, " + (texts ? "tags" : "''") + ", entries.id FROM entries" +
               (texts ? " JOIN entry_texts ON entry_texts.id = entries.id" : "") +
               " WHERE entries.id BETWEEN ?1 AND ?2 AND (?5 OR NOT deleted)"
               " ORDER BY entries.id DESC LIMIT ?3";
    }

    static std::string MatchingRows(bool texts) {
        const std::string marks = "char(" + std::to_string(int(kMatchStart)) + "), char(" +
                                  std::to_string(int(kMatchEnd)) + ")";
        return "SELECT item_id, event_time, " +
               (texts ? "highlight(entry_words, 0, " + marks + "), snippet(entry_words, 1, " +
                            marks + ", '…', " + std::to_string(kExcerptWords) + ")"
                      : std::string("'', ''")) +
               ", deleted, " + (texts ? "highlight(entry_words, 2, " + marks + ")" : "''") +
               ", entries.id FROM entry_words CROSS JOIN entries ON entries.id ="
               " entry_words.rowid WHERE entry_words MATCH ?4"
               " AND entry_words.rowid BETWEEN ?1 AND ?2 AND (?5 OR NOT deleted)"
               " ORDER BY entry_words.rowid DESC LIMIT ?3";
    }

    // The rows between low and high, newest first, at most limit: the first withTexts of them
    // with their texts, the others read on past them without.
    static status_t _ReadRange(Statement* texts, Statement* bare, int64 low, int64 high,
                               int32 limit, int32 withTexts, const std::string& query,
                               bool withDeleted, std::vector<FoundEntry>* rows) {
        const int32 made = withTexts < 0 ? limit : std::min(limit, withTexts);
        status_t status = _Read(texts, low, high, made, query, withDeleted, true, rows);
        if (status != B_OK || made == limit || int32(rows->size()) < made) return status;
        return _Read(bare, low, rows->empty() ? high : rows->back().row - 1, limit - made, query,
                     withDeleted, false, rows);
    }

    static status_t _Read(Statement* select, int64 low, int64 high, int32 limit,
                          const std::string& query, bool withDeleted, bool texts,
                          std::vector<FoundEntry>* rows) {
        select->Bind(1, low);
        select->Bind(2, high);
        select->Bind(3, limit);
        select->Bind(4, query);
        select->Bind(5, int64(withDeleted));
        status_t status = B_OK;
        for (bool hasRow = true; (status = select->Step(&hasRow)) == B_OK && hasRow;)
            rows->push_back({select->ColumnInt64(0), select->ColumnText(1), select->ColumnText(2),
                             select->ColumnText(3), select->ColumnInt64(4) != 0,
                             select->ColumnText(5), select->ColumnInt64(6), texts});
        select->Reset();
        return status;
    }

    static status_t _ReadCount(Statement* count, int64* counted) {
        bool hasRow = false;
        status_t status = count->Step(&hasRow);
        *counted = status == B_OK && hasRow ? count->ColumnInt64(0) : 0;
        count->Reset();
        return status;
    }

    Statement fJournal, fNewest, fNewestBare, fNewestCount, fMatching, fMatchingBare, fAnyMarked,
        fCount, fCountUnmarked;
};

JournalArchive::JournalArchive(std::unique_ptr<Database> database)
    : fDatabase(std::move(database)) {}

JournalArchive::~JournalArchive() = default;

status_t JournalArchive::Open(const std::string& path, std::unique_ptr<JournalArchive>* archive,
                              Opening* opening) {
    Opening how = Opening::kOpened;
    for (int attempt = 0; attempt < 2; attempt++) {
        std::unique_ptr<Database> database;
        status_t status = Database::Open(path.c_str(), Database::OpenMode::kCreate, &database);
        if (status != B_OK && status != B_BAD_DATA) return status;
        std::unique_ptr<JournalArchive> opened;
        if (status == B_OK) {
            opened.reset(new JournalArchive(std::move(database)));
            int64 version = 0;
            status = opened->fDatabase->QueryInt64("PRAGMA user_version", &version);
            if (status == B_OK && version == 0) {
                // A new file, or one that holds something else than an archive.
                int64 tables = 0;
                status =
                    opened->fDatabase->QueryInt64("SELECT count(*) FROM sqlite_schema", &tables);
                if (status == B_OK && tables == 0) {
                    status = opened->_CreateSchema();
                    if (status == B_OK && how == Opening::kOpened) how = Opening::kCreated;
                } else if (status == B_OK) {
                    status = B_BAD_DATA;
                }
            } else if (status == B_OK && version >= kOldestMigratable && version < kSchemaVersion) {
                status = opened->_Migrate(version);
                if (status == B_OK) status = opened->_CheckSchema();
            } else if (status == B_OK) {
                status = opened->_CheckSchema();
            }
            if (status == B_OK) status = opened->fDatabase->QuickCheck();
            if (status == B_OK) {
                // A first sync that ended before its index was built has it built now; should
                // that fail (a full disk), it stays deferred, and the sync's end builds it.
                opened->IndexDeferredWords();
                if (opening != nullptr) *opening = how;
                *archive = std::move(opened);
                return B_OK;
            }
            // Only a file that is not a usable archive goes aside; a busy or unwritable one stays.
            if (status != B_BAD_DATA) return status;
            opened.reset();
        }
        if (status_t aside = Database::SetAside(path.c_str(), kDamagedSuffix); aside != B_OK)
            return aside;
        how = Opening::kRebuilt;
    }
    return B_BAD_DATA;
}

status_t JournalArchive::OpenExisting(const std::string& path,
                                      std::unique_ptr<JournalArchive>* archive) {
    std::unique_ptr<Database> database;
    status_t status = Database::Open(path.c_str(), Database::OpenMode::kExisting, &database);
    if (status != B_OK) return status;
    std::unique_ptr<JournalArchive> opened(new JournalArchive(std::move(database)));
    if ((status = opened->_CheckSchema()) != B_OK) return status;
    *archive = std::move(opened);
    return B_OK;
}

status_t JournalArchive::_CreateSchema() {
    status_t status = fDatabase->Execute(kConnectionSettings);
    if (status != B_OK) return status;
    Transaction transaction(fDatabase.get());
    if ((status = transaction.Begin()) != B_OK) return status;
    if ((status = fDatabase->Execute(kSchema)) != B_OK ||
        (status = fDatabase->Execute(kArchiveState)) != B_OK ||
        (status = fDatabase->Execute(kWordIndex)) != B_OK)
        return status;
    const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    if ((status = fDatabase->Execute(stamp.c_str())) != B_OK) return status;
    return transaction.Commit();
}

// Version 2 gains the deletion mark and the split texts, versions 2 and 3 the state, all of them
// the properties and the new word index, in one transaction: their entries may be ones the
// server no longer has, so they are kept.
status_t JournalArchive::_Migrate(int64 version) {
    status_t status = fDatabase->Execute(kConnectionSettings);
    if (status != B_OK) return status;
    int64 application = 0;
    if ((status = fDatabase->QueryInt64("PRAGMA application_id", &application)) != B_OK)
        return status;
    if (application != kApplicationId) return B_BAD_DATA;
    Transaction transaction(fDatabase.get());
    if ((status = transaction.Begin()) != B_OK) return status;
    if (version == 2 && (status = _SplitLongTexts()) != B_OK) return status;
    if (version <= 3 && (status = fDatabase->Execute(kArchiveState)) != B_OK) return status;
    if ((status = fDatabase->Execute(kMigrationFrom4)) != B_OK ||
        (status = fDatabase->Execute(kDropWordIndex)) != B_OK ||
        (status = fDatabase->Execute(kWordIndex)) != B_OK ||
        (status = fDatabase->Execute("INSERT INTO entry_words(entry_words) VALUES ('rebuild')")) !=
            B_OK)
        return status;
    const std::string stamp = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if ((status = fDatabase->Execute(stamp.c_str())) != B_OK) return status;
    return transaction.Commit();
}

// Version 2's columns, and its texts past the indexed part moved into the rest.
status_t JournalArchive::_SplitLongTexts() {
    status_t status = fDatabase->Execute(kMigrationFrom2);
    if (status != B_OK) return status;
    struct LongText {
        int64 id;
        std::string text;
    };
    std::vector<LongText> longTexts;
    {
        Statement select(fDatabase.get(),
                         "SELECT id, text FROM entry_texts WHERE length(CAST(text AS BLOB)) > ?1");
        select.Bind(1, int64(kIndexedBytes));
        for (bool hasRow = true;;) {
            if ((status = select.Step(&hasRow)) != B_OK) return status;
            if (!hasRow) break;
            longTexts.push_back({select.ColumnInt64(0), select.ColumnText(1)});
        }
    }
    Statement split(fDatabase.get(),
                    "UPDATE entry_texts SET text = ?2, text_rest = ?3 WHERE id = ?1");
    for (const LongText& entry : longTexts) {
        const size_t indexed = IndexedLength(entry.text);
        split.Bind(1, entry.id);
        split.Bind(2, entry.text.substr(0, indexed));
        split.Bind(3, entry.text.substr(indexed));
        if ((status = split.Run()) != B_OK) return status;
    }
    return B_OK;
}

// A file of another program, or of another schema (an older Quillbeam than one that can be
// migrated, or a newer one), is not read: the archive is a copy of the server's, so a new one
// can always be made.
status_t JournalArchive::_CheckSchema() {
    int64 application = 0, version = 0;
    status_t status = fDatabase->QueryInt64("PRAGMA application_id", &application);
    if (status == B_OK) status = fDatabase->QueryInt64("PRAGMA user_version", &version);
    if (status != B_OK) return status;
    if (application != kApplicationId || version != kSchemaVersion) return B_BAD_DATA;
    return fDatabase->Execute(kConnectionSettings);
}

status_t JournalArchive::_JournalId(const std::string& journal, bool make, int64* id) {
    *id = 0;
    status_t status;
    if (make) {
        Statement insert(fDatabase.get(), "INSERT OR IGNORE INTO journals(name) VALUES (?1)");
        if ((status = insert.Bind(1, journal)) != B_OK || (status = insert.Run()) != B_OK)
            return status;
    }
    Statement select(fDatabase.get(), "SELECT id FROM journals WHERE name = ?1");
    bool found = false;
    if ((status = select.Bind(1, journal)) != B_OK || (status = select.Step(&found)) != B_OK)
        return status;
    if (found) *id = select.ColumnInt64(0);
    // Row ids hold the journal in their top bits, which have room for so many.
    return *id <= kMaxJournalId ? B_OK : B_NOT_ALLOWED;
}

status_t JournalArchive::State(const std::string& journal, JournalSyncState* state) {
    *state = JournalSyncState();
    Statement select(fDatabase.get(),
                     "SELECT last_sync, synced_at,"
                     " (SELECT count(*) FROM pending WHERE pending.journal = journals.id),"
                     " (SELECT count(*) FROM entries WHERE entries.journal = journals.id),"
                     " (SELECT count(*) FROM entries"
                     "  WHERE entries.journal = journals.id AND deleted)"
                     " FROM journals WHERE name = ?1");
    bool found = false;
    status_t status;
    if ((status = select.Bind(1, journal)) != B_OK || (status = select.Step(&found)) != B_OK)
        return status;
    if (!found) return B_OK;
    state->lastSync = select.ColumnText(0);
    state->syncedAt = select.ColumnInt64(1);
    state->pending = select.ColumnInt64(2);
    state->deleted = select.ColumnInt64(4);
    state->entries = select.ColumnInt64(3) - state->deleted;
    return B_OK;
}

status_t JournalArchive::ApplyListing(const std::string& journal,
                                      const std::vector<SyncItem>& items, const std::string& newest,
                                      std::vector<int64>* marked) {
    Transaction transaction(fDatabase.get());
    int64 journalId = 0;
    status_t status = _BeginWriting(&transaction, journal, &journalId);
    if (status != B_OK) return status;
    for (const SyncItem& item : items) {
        if (item.action == SyncItem::Action::kDelete) {
            bool newlyMarked = false;
            if ((status = fWriter->Mark(journalId, item.itemId, &newlyMarked)) != B_OK)
                return status;
            if (newlyMarked && marked != nullptr) marked->push_back(item.itemId);
            continue;
        }
        if ((status = fWriter->Pend(journalId, item.itemId, item.time)) != B_OK) return status;
    }
    if (!newest.empty()) {
        Statement advance(fDatabase.get(),
                          "UPDATE journals SET last_sync = ?2 WHERE id = ?1 AND last_sync < ?2");
        advance.Bind(1, journalId);
        advance.Bind(2, newest);
        if ((status = advance.Run()) != B_OK) return status;
    }
    return transaction.Commit();
}

status_t JournalArchive::EraseDeleted(const std::string& journal, const std::vector<int64>& itemIds,
                                      int64* erased) {
    if (erased != nullptr) *erased = 0;
    Transaction transaction(fDatabase.get());
    int64 journalId = 0;
    status_t status = _BeginWriting(&transaction, journal, &journalId);
    if (status != B_OK) return status;
    for (const int64 itemId : itemIds) {
        bool gone = false;
        if ((status = fWriter->Erase(journalId, itemId, &gone)) != B_OK) return status;
        if (gone && erased != nullptr) ++*erased;
    }
    return transaction.Commit();
}

status_t JournalArchive::ForgetEntry(const std::string& journal, int64 itemId) {
    Transaction transaction(fDatabase.get());
    int64 journalId = 0;
    bool marked = false, erased = false;
    status_t status = _BeginWriting(&transaction, journal, &journalId);
    if (status != B_OK || (status = fWriter->Mark(journalId, itemId, &marked)) != B_OK ||
        (status = fWriter->Erase(journalId, itemId, &erased)) != B_OK)
        return status;
    return transaction.Commit();
}

status_t JournalArchive::PendingTimes(const std::string& journal,
                                      std::map<int64, std::string>* times) {
    times->clear();
    Statement select(fDatabase.get(),
                     "SELECT item_id, sync_time FROM pending"
                     " WHERE journal = (SELECT id FROM journals WHERE name = ?1)");
    select.Bind(1, journal);
    for (bool hasRow = true;;) {
        if (status_t status = select.Step(&hasRow); status != B_OK) return status;
        if (!hasRow) return B_OK;
        times->emplace(select.ColumnInt64(0), select.ColumnText(1));
    }
}

status_t JournalArchive::StoreEntries(const std::string& journal,
                                      const std::vector<SyncedEvent>& events, int64* settled) {
    if (settled != nullptr) *settled = 0;
    Transaction transaction(fDatabase.get());
    int64 journalId = 0;
    status_t status = _BeginWriting(&transaction, journal, &journalId);
    if (status != B_OK) return status;
    for (const SyncedEvent& event : events) {
        bool wasPending = false;
        if ((status = fWriter->Store(journalId, event, &wasPending)) != B_OK) return status;
        if (wasPending && settled != nullptr) ++*settled;
    }
    return transaction.Commit();
}

status_t JournalArchive::_BeginWriting(Transaction* transaction, const std::string& journal,
                                       int64* journalId) {
    status_t status = transaction->Begin();
    if (status != B_OK || (status = _JournalId(journal, true, journalId)) != B_OK) return status;
    if (fWriter == nullptr) fWriter = std::make_unique<Writer>(fDatabase.get());
    if ((status = fWriter->InitCheck()) != B_OK) return status;
    return fWriter->ReadIndexing();
}

status_t JournalArchive::DeferWordsIfEmpty() {
    return fDatabase->Execute(
        "UPDATE archive_state SET words_deferred = 1 WHERE NOT EXISTS (SELECT 1 FROM entries)");
}

// Built from the texts in one pass, which costs a fraction of indexing them one by one.
status_t JournalArchive::IndexDeferredWords() {
    int64 deferred = 0;
    status_t status = fDatabase->QueryInt64("SELECT words_deferred FROM archive_state", &deferred);
    if (status != B_OK || deferred == 0) return status;
    Transaction transaction(fDatabase.get());
    if ((status = transaction.Begin()) != B_OK ||
        (status = fDatabase->Execute("INSERT INTO entry_words(entry_words) VALUES ('rebuild');"
                                     " UPDATE archive_state SET words_deferred = 0;")) != B_OK)
        return status;
    return transaction.Commit();
}

status_t JournalArchive::FinishSync(const std::string& journal, int64 now) {
    Statement update(fDatabase.get(), "UPDATE journals SET synced_at = ?2 WHERE name = ?1");
    update.Bind(1, journal);
    update.Bind(2, now);
    return update.Run();
}

status_t JournalArchive::_StartSearch(const std::string& journal, int64* journalId) {
    *journalId = 0;
    if (fSearcher == nullptr) fSearcher = std::make_unique<Searcher>(fDatabase.get());
    status_t status = fSearcher->InitCheck();
    return status == B_OK ? fSearcher->JournalId(journal, journalId) : status;
}

status_t JournalArchive::Search(const std::string& journal, const std::string& typed, int32 limit,
                                SearchResult* result, const SearchOptions& options) {
    *result = SearchResult();
    int64 journalId = 0;
    status_t status = _StartSearch(journal, &journalId);
    if (status != B_OK || journalId == 0) return status;
    const std::string query = ArchiveQuery::FromTyped(typed);
    const Database::ProgressCheck check(fDatabase.get(), options.cancelled);
    const int32 withTexts = options.withTexts;
    status =
        query.empty()
            ? fSearcher->Newest(journalId, limit, withTexts, options.withDeleted, result)
            : fSearcher->Matching(journalId, query, limit, withTexts, options.withDeleted, result);
    if (status != B_OK) *result = SearchResult();
    return status;
}

status_t JournalArchive::Texts(const std::string& journal, const std::string& typed, int64 newest,
                               int64 oldest, const SearchOptions& options,
                               std::vector<FoundEntry>* entries) {
    entries->clear();
    int64 journalId = 0;
    status_t status = _StartSearch(journal, &journalId);
    if (status != B_OK || journalId == 0) return status;
    // Rows of another journal are not this search's.
    const int64 low = std::max(oldest, JournalLowestId(journalId));
    const int64 high = std::min(newest, JournalHighestId(journalId));
    if (low > high) return B_OK;
    const Database::ProgressCheck check(fDatabase.get(), options.cancelled);
    status =
        fSearcher->Texts(low, high, ArchiveQuery::FromTyped(typed), options.withDeleted, entries);
    if (status != B_OK) entries->clear();
    return status;
}

status_t JournalArchive::KnownTags(const std::string& prefix, int32 limit,
                                   std::vector<std::string>* tags) {
    tags->clear();
    // The tags that start with prefix lie between it and it followed by a byte no UTF-8 text
    // holds, in the order of the tags' index.
    Statement select(fDatabase.get(),
                     "SELECT tag FROM entry_tags WHERE tag >= ?1 AND tag < ?2"
                     " GROUP BY tag ORDER BY count(*) DESC, tag LIMIT ?3");
    select.Bind(1, prefix);
    select.Bind(2, prefix + '\xff');
    select.Bind(3, limit);
    for (bool hasRow = true;;) {
        if (status_t status = select.Step(&hasRow); status != B_OK) return status;
        if (!hasRow) return B_OK;
        tags->push_back(select.ColumnText(0));
    }
}

status_t JournalArchive::Entry(const std::string& journal, int64 itemId, ArchivedEntry* entry) {
    Statement select(fDatabase.get(), (std::string(kWholeEntries) + " AND item_id = ?2").c_str());
    select.Bind(1, journal);
    select.Bind(2, itemId);
    bool found = false;
    status_t status = select.Step(&found);
    if (status != B_OK) return status;
    if (!found) return B_ENTRY_NOT_FOUND;
    *entry = ReadEntry(select);
    return B_OK;
}

status_t JournalArchive::Entries(const std::string& journal, std::vector<ArchivedEntry>* entries) {
    entries->clear();
    Statement select(fDatabase.get(), (std::string(kWholeEntries) + " ORDER BY item_id").c_str());
    select.Bind(1, journal);
    for (bool hasRow = true;;) {
        status_t status = select.Step(&hasRow);
        if (status != B_OK) return status;
        if (!hasRow) return B_OK;
        entries->push_back(ReadEntry(select));
    }
}

status_t JournalArchive::EachEntry(const std::string& journal,
                                   const std::function<status_t(const ArchivedEntry&)>& each) {
    // Row ids follow the event times within a journal.
    Statement select(fDatabase.get(),
                     (std::string(kWholeEntries) + " AND NOT deleted ORDER BY entries.id").c_str());
    select.Bind(1, journal);
    for (bool hasRow = true;;) {
        status_t status = select.Step(&hasRow);
        if (status != B_OK) return status;
        if (!hasRow) return B_OK;
        if ((status = each(ReadEntry(select))) != B_OK) return status;
    }
}

status_t JournalArchive::Journals(std::vector<std::string>* journals) {
    journals->clear();
    Statement select(fDatabase.get(),
                     "SELECT name FROM journals WHERE EXISTS"
                     " (SELECT 1 FROM entries WHERE entries.journal = journals.id) ORDER BY name");
    for (bool hasRow = true;;) {
        status_t status = select.Step(&hasRow);
        if (status != B_OK) return status;
        if (!hasRow) return B_OK;
        journals->push_back(select.ColumnText(0));
    }
}

status_t JournalArchive::GiveBackLog() { return fDatabase->CheckpointAndTruncate(); }

status_t JournalArchive::CheckIndex() {
    int64 unpaired = 0;
    status_t status = fDatabase->QueryInt64(
        "SELECT (SELECT count(*) FROM entries WHERE id NOT IN (SELECT id FROM entry_texts))"
        " + (SELECT count(*) FROM entry_texts WHERE id NOT IN (SELECT id FROM entries))",
        &unpaired);
    if (status != B_OK) return status;
    if (unpaired != 0) return B_BAD_DATA;
    int64 deferred = 0;
    if ((status = fDatabase->QueryInt64("SELECT words_deferred FROM archive_state", &deferred)) !=
        B_OK)
        return status;
    // Until it is built, the index holds nothing.
    if (deferred != 0) {
        int64 segments = 0;
        status = fDatabase->QueryInt64("SELECT count(*) FROM entry_words_idx", &segments);
        return status != B_OK ? status : segments == 0 ? B_OK : B_BAD_DATA;
    }
    return fDatabase->Execute(
        "INSERT INTO entry_words(entry_words, rank) VALUES ('integrity-check', 1)");
}
