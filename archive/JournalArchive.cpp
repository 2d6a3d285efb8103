#include "JournalArchive.h"

#include "ArchiveQuery.h"
#include "Database.h"
#include "Statement.h"

namespace {

// "QBAR": tells our archives from other database files.
constexpr int64 kApplicationId = 0x51424152;
// How much of a text a row shows when no word of it matched.
constexpr int64 kExcerptCharacters = 160;
// Words around the first match in a matching text.
constexpr int32 kExcerptWords = 24;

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
    subject TEXT NOT NULL,
    text TEXT NOT NULL,
    UNIQUE(journal, item_id)
);
CREATE INDEX entries_newest_first ON entries(journal, event_time DESC, item_id DESC);
CREATE TABLE pending(
    journal INTEGER NOT NULL REFERENCES journals(id),
    item_id INTEGER NOT NULL,
    sync_time TEXT NOT NULL,
    PRIMARY KEY(journal, item_id)
) WITHOUT ROWID;
CREATE INDEX pending_oldest_first ON pending(journal, sync_time);
CREATE VIRTUAL TABLE entry_words USING fts5(
    subject, text, content='entries', content_rowid='id',
    tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);
CREATE TRIGGER entries_added AFTER INSERT ON entries BEGIN
    INSERT INTO entry_words(rowid, subject, text) VALUES (new.id, new.subject, new.text);
END;
CREATE TRIGGER entries_removed AFTER DELETE ON entries BEGIN
    INSERT INTO entry_words(entry_words, rowid, subject, text)
        VALUES ('delete', old.id, old.subject, old.text);
END;
CREATE TRIGGER entries_changed AFTER UPDATE ON entries BEGIN
    INSERT INTO entry_words(entry_words, rowid, subject, text)
        VALUES ('delete', old.id, old.subject, old.text);
    INSERT INTO entry_words(rowid, subject, text) VALUES (new.id, new.subject, new.text);
END;
)sql";

// Each connection: the log beside the file, and a commit that survives a power cut.
constexpr char kConnectionSettings[] =
    "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;";

status_t Prepared(Statement& statement) { return statement.InitCheck(); }

}  // namespace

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
            } else if (status == B_OK) {
                status = opened->_CheckSchema();
            }
            if (status == B_OK) status = opened->fDatabase->QuickCheck();
            if (status == B_OK) {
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
    if ((status = fDatabase->Execute(kSchema)) != B_OK) return status;
    const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    if ((status = fDatabase->Execute(stamp.c_str())) != B_OK) return status;
    return transaction.Commit();
}

// A file of another program, or of another schema (an older or newer Quillbeam), is not read:
// the archive is a copy of the server's, so a new one can always be made.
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
    return B_OK;
}

status_t JournalArchive::State(const std::string& journal, JournalSyncState* state) {
    *state = JournalSyncState();
    Statement select(fDatabase.get(),
                     "SELECT last_sync, synced_at,"
                     " (SELECT count(*) FROM pending WHERE pending.journal = journals.id),"
                     " (SELECT count(*) FROM entries WHERE entries.journal = journals.id)"
                     " FROM journals WHERE name = ?1");
    bool found = false;
    status_t status;
    if ((status = select.Bind(1, journal)) != B_OK || (status = select.Step(&found)) != B_OK)
        return status;
    if (!found) return B_OK;
    state->lastSync = select.ColumnText(0);
    state->syncedAt = select.ColumnInt64(1);
    state->pending = select.ColumnInt64(2);
    state->entries = select.ColumnInt64(3);
    return B_OK;
}

status_t JournalArchive::ApplyListing(const std::string& journal,
                                      const std::vector<SyncItem>& items, const std::string& newest,
                                      int64* deleted) {
    if (deleted != nullptr) *deleted = 0;
    Transaction transaction(fDatabase.get());
    status_t status = transaction.Begin();
    int64 journalId = 0;
    if (status != B_OK || (status = _JournalId(journal, true, &journalId)) != B_OK) return status;
    Statement pend(
        fDatabase.get(),
        "INSERT OR REPLACE INTO pending(journal, item_id, sync_time) VALUES (?1, ?2, ?3)");
    Statement unpend(fDatabase.get(), "DELETE FROM pending WHERE journal = ?1 AND item_id = ?2");
    Statement remove(fDatabase.get(), "DELETE FROM entries WHERE journal = ?1 AND item_id = ?2");
    if ((status = Prepared(pend)) != B_OK || (status = Prepared(unpend)) != B_OK ||
        (status = Prepared(remove)) != B_OK)
        return status;
    for (const SyncItem& item : items) {
        if (item.action == SyncItem::Action::kDelete) {
            for (Statement* statement : {&unpend, &remove}) {
                statement->Bind(1, journalId);
                statement->Bind(2, item.itemId);
                if ((status = statement->Run()) != B_OK) return status;
            }
            if (deleted != nullptr) *deleted += fDatabase->Changes();
            continue;
        }
        pend.Bind(1, journalId);
        pend.Bind(2, item.itemId);
        pend.Bind(3, item.time);
        if ((status = pend.Run()) != B_OK) return status;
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

status_t JournalArchive::OldestPending(const std::string& journal, std::string* time) {
    time->clear();
    Statement select(fDatabase.get(),
                     "SELECT min(sync_time) FROM pending"
                     " WHERE journal = (SELECT id FROM journals WHERE name = ?1)");
    bool found = false;
    status_t status;
    if ((status = select.Bind(1, journal)) != B_OK || (status = select.Step(&found)) != B_OK)
        return status;
    if (found) *time = select.ColumnText(0);
    return B_OK;
}

status_t JournalArchive::StoreEntries(const std::string& journal,
                                      const std::vector<SyncedEvent>& events, int64* settled) {
    if (settled != nullptr) *settled = 0;
    Transaction transaction(fDatabase.get());
    status_t status = transaction.Begin();
    int64 journalId = 0;
    if (status != B_OK || (status = _JournalId(journal, true, &journalId)) != B_OK) return status;
    Statement store(fDatabase.get(),
                    "INSERT INTO entries(journal, item_id, event_time, subject, text)"
                    " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(journal, item_id) DO UPDATE SET"
                    " event_time = excluded.event_time, subject = excluded.subject,"
                    " text = excluded.text");
    Statement unpend(fDatabase.get(), "DELETE FROM pending WHERE journal = ?1 AND item_id = ?2");
    if ((status = Prepared(store)) != B_OK || (status = Prepared(unpend)) != B_OK) return status;
    for (const SyncedEvent& event : events) {
        store.Bind(1, journalId);
        store.Bind(2, event.itemId);
        store.Bind(3, event.eventTime);
        store.Bind(4, event.subject);
        store.Bind(5, event.text);
        if ((status = store.Run()) != B_OK) return status;
        unpend.Bind(1, journalId);
        unpend.Bind(2, event.itemId);
        if ((status = unpend.Run()) != B_OK) return status;
        if (settled != nullptr) *settled += fDatabase->Changes();
    }
    return transaction.Commit();
}

status_t JournalArchive::FinishSync(const std::string& journal, int64 now) {
    Statement update(fDatabase.get(), "UPDATE journals SET synced_at = ?2 WHERE name = ?1");
    update.Bind(1, journal);
    update.Bind(2, now);
    return update.Run();
}

status_t JournalArchive::Search(const std::string& journal, const std::string& typed, int32 limit,
                                SearchResult* result) {
    *result = SearchResult();
    int64 journalId = 0;
    status_t status = _JournalId(journal, false, &journalId);
    if (status != B_OK || journalId == 0) return status;
    const std::string query = ArchiveQuery::FromTyped(typed);
    const std::string marks = "char(" + std::to_string(int(kMatchStart)) + "), char(" +
                              std::to_string(int(kMatchEnd)) + ")";
    std::string rows, count;
    if (query.empty()) {
        rows = "SELECT item_id, event_time, subject, substr(text, 1, " +
               std::to_string(kExcerptCharacters) +
               ") FROM entries WHERE journal = ?1"
               " ORDER BY event_time DESC, item_id DESC LIMIT ?2";
        count = "SELECT count(*) FROM entries WHERE journal = ?1";
    } else {
        // The newest matches are chosen first, so that only they have their excerpts made.
        rows =
            "WITH newest AS (SELECT entries.id, item_id, event_time FROM entry_words"
            " JOIN entries ON entries.id = entry_words.rowid"
            " WHERE entry_words MATCH ?3 AND journal = ?1"
            " ORDER BY event_time DESC, item_id DESC LIMIT ?2)"
            " SELECT newest.item_id, newest.event_time, highlight(entry_words, 0, " +
            marks + "), snippet(entry_words, 1, " + marks + ", '…', " +
            std::to_string(kExcerptWords) +
            ") FROM newest JOIN entry_words ON entry_words.rowid = newest.id"
            " WHERE entry_words MATCH ?3 ORDER BY newest.event_time DESC, newest.item_id DESC";
        count =
            "SELECT count(*) FROM entry_words JOIN entries ON entries.id = entry_words.rowid"
            " WHERE entry_words MATCH ?3 AND journal = ?1";
    }
    Statement select(fDatabase.get(), rows.c_str());
    select.Bind(1, journalId);
    select.Bind(2, limit);
    if (!query.empty()) select.Bind(3, query);
    for (bool hasRow = true;;) {
        if ((status = select.Step(&hasRow)) != B_OK) return status;
        if (!hasRow) break;
        result->entries.push_back({select.ColumnInt64(0), select.ColumnText(1),
                                   select.ColumnText(2), select.ColumnText(3)});
    }
    Statement counting(fDatabase.get(), count.c_str());
    counting.Bind(1, journalId);
    if (!query.empty()) counting.Bind(3, query);
    bool hasRow = false;
    if ((status = counting.Step(&hasRow)) != B_OK) return status;
    result->matches = hasRow ? counting.ColumnInt64(0) : 0;
    return B_OK;
}

status_t JournalArchive::Entry(const std::string& journal, int64 itemId, ArchivedEntry* entry) {
    Statement select(fDatabase.get(),
                     "SELECT item_id, event_time, subject, text FROM entries"
                     " WHERE journal = (SELECT id FROM journals WHERE name = ?1) AND item_id = ?2");
    select.Bind(1, journal);
    select.Bind(2, itemId);
    bool found = false;
    status_t status = select.Step(&found);
    if (status != B_OK) return status;
    if (!found) return B_ENTRY_NOT_FOUND;
    *entry = {select.ColumnInt64(0), select.ColumnText(1), select.ColumnText(2),
              select.ColumnText(3)};
    return B_OK;
}

status_t JournalArchive::Entries(const std::string& journal, std::vector<ArchivedEntry>* entries) {
    entries->clear();
    Statement select(fDatabase.get(),
                     "SELECT item_id, event_time, subject, text FROM entries"
                     " WHERE journal = (SELECT id FROM journals WHERE name = ?1) ORDER BY item_id");
    select.Bind(1, journal);
    for (bool hasRow = true;;) {
        status_t status = select.Step(&hasRow);
        if (status != B_OK) return status;
        if (!hasRow) return B_OK;
        entries->push_back({select.ColumnInt64(0), select.ColumnText(1), select.ColumnText(2),
                            select.ColumnText(3)});
    }
}

status_t JournalArchive::CheckIndex() {
    return fDatabase->Execute(
        "INSERT INTO entry_words(entry_words, rank) VALUES ('integrity-check', 1)");
}
