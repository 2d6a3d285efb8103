// The archive: every entry of a user's journals on one server, kept in one database file on this
// machine, with what each journal's sync has reached and a word index over subjects and texts.
// What a sync lists and brings is written a page at a time, each page in one transaction, so
// an interruption at any point leaves the entries of the pages before it and the means to go on.
//
// Threads: an object is one connection, used by one thread at a time. The sync opens one for
// writing and searches open their own, for reading, on the same file; readers never wait for
// the writer.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EntryProperties.h"
#include "SupportDefs.h"
#include "SyncRequest.h"

class Database;
class Statement;
class Transaction;

// One archived entry, as the server sent it.
struct ArchivedEntry {
    int64 itemId = 0;
    std::string eventTime;
    std::string subject;
    std::string text;
    // The server listed it as deleted; the archive keeps it.
    bool deleted = false;
    // What the server keeps with it, and its public number and page; entries an archive of an
    // older schema held have the defaults until the server sends them again.
    EntryProperties properties = {};
    int64 anum = 0;
    std::string url = {};

    bool operator==(const ArchivedEntry&) const = default;
};

// One row of a search: the entry's subject and the start of its text (or the part around the
// first match), with each matching word between kMatchStart and kMatchEnd, whether the server
// listed it as deleted, and its tags, separated by ", ", their matches marked too.
struct FoundEntry {
    int64 itemId = 0;
    std::string eventTime;
    std::string subject;
    std::string excerpt;
    bool deleted = false;
    std::string tags = {};
    // Where the entry stands in the archive: a search's rows come in falling order of it.
    int64 row = 0;
    // Whether subject, excerpt and tags are made; JournalArchive::Texts makes those of a row
    // without.
    bool withTexts = true;
};

struct SearchOptions {
    // Entries marked deleted on the server are found too.
    bool withDeleted = false;
    // Asked now and then while the search runs (on its thread); true ends it with
    // B_INTERRUPTED.
    std::function<bool()> cancelled;
    // Of the rows found, only the first (newest) so many have their subjects marked and their
    // excerpts made, as a list shows no more at once; all of them when negative.
    int32 withTexts = -1;
};

struct SearchResult {
    // Newest first, at most the limit asked for.
    std::vector<FoundEntry> entries;
    // How many entries of the journal match in all, at most JournalArchive::kCountedMatches;
    // with moreMatches, more than that.
    int64 matches = 0;
    bool moreMatches = false;
};

// Where a journal's sync stands.
struct JournalSyncState {
    // The newest server time listed so far; empty before the first listing.
    std::string lastSync;
    // Entries listed as made or changed and not yet brought.
    int64 pending = 0;
    // When the last sync that left nothing pending ended, in seconds since 1970; 0 for never.
    int64 syncedAt = 0;
    // Entries kept, besides those marked deleted on the server, and those.
    int64 entries = 0;
    int64 deleted = 0;
};

class JournalArchive {
public:
    static constexpr int64 kSchemaVersion = 5;
    // Of each text, the words of so many bytes are indexed and make the excerpts; the rest is
    // kept, and read with the whole entry.
    static constexpr size_t kIndexedBytes = 64 * 1024;
    // A search counts its matches up to so many.
    static constexpr int64 kCountedMatches = 1000;
    static constexpr char kMatchStart = '\x01';
    static constexpr char kMatchEnd = '\x02';
    // Files set aside keep their name with this added.
    static constexpr char kDamagedSuffix[] = ".damaged";

    enum class Opening {
        kOpened,   // the file was there and whole
        kCreated,  // there was none
        kRebuilt,  // a damaged file, or one of another schema, was set aside for a new one
    };

    ~JournalArchive();
    JournalArchive(const JournalArchive&) = delete;
    JournalArchive& operator=(const JournalArchive&) = delete;

    // Opens path for a sync: creates it when missing, checks its schema and its structure, and
    // sets aside a file that is damaged or of another schema for a new, empty one. The folder
    // must exist.
    static status_t Open(const std::string& path, std::unique_ptr<JournalArchive>* archive,
                         Opening* opening = nullptr);
    // Opens an archive that a sync has made, for searching; never creates or repairs one.
    // B_ENTRY_NOT_FOUND when there is none yet, B_BAD_DATA when it is not a usable archive.
    static status_t OpenExisting(const std::string& path, std::unique_ptr<JournalArchive>* archive);

    // Journals are named as in requests: empty for the user's own.
    status_t State(const std::string& journal, JournalSyncState* state);
    // One listing page: made and changed entries become pending at their times, deleted ones
    // are marked so (and kept), and the listing's newest time becomes the journal's last sync
    // time when it is later. marked, when given, gains the item ids of the entries marked now.
    status_t ApplyListing(const std::string& journal, const std::vector<SyncItem>& items,
                          const std::string& newest, std::vector<int64>* marked = nullptr);
    // Takes the entries out, with their texts, where they are still marked deleted; erased,
    // when given, counts them.
    status_t EraseDeleted(const std::string& journal, const std::vector<int64>& itemIds,
                          int64* erased = nullptr);
    // Takes the entry out at once, with its texts and words, whether marked deleted or not (the
    // user deleted it on the server); B_OK also when the archive lacks it.
    status_t ForgetEntry(const std::string& journal, int64 itemId);
    // The journal's pending entries: each item id with the server time it was listed at.
    status_t PendingTimes(const std::string& journal, std::map<int64, std::string>* times);
    // One page of entries: each is stored (replacing an older copy) and is no longer pending.
    // settled, when given, counts the pending entries the page brought.
    status_t StoreEntries(const std::string& journal, const std::vector<SyncedEvent>& events,
                          int64* settled = nullptr);
    // In an archive without entries, has the entries stored from now on left out of the word
    // index until IndexDeferredWords builds it at once: a first sync's writing costs a fraction.
    // An archive that has entries keeps its index in step.
    status_t DeferWordsIfEmpty();
    // Builds the word index when its building was deferred; Open does it too, for a sync that
    // ended before it could.
    status_t IndexDeferredWords();
    // Notes that a sync of the journal ended with nothing pending, at now.
    status_t FinishSync(const std::string& journal, int64 now);

    // The journal's entries that match query (ArchiveQuery's reading of what the user typed),
    // newest first, at most limit of them; every entry, with the start of its text, for a query
    // that names no word. Entries marked deleted only when options say so.
    status_t Search(const std::string& journal, const std::string& query, int32 limit,
                    SearchResult* result, const SearchOptions& options = {});
    // The rows that Search, asked the same, finds from the row newest down to the row oldest
    // (FoundEntry::row, both included), newest first, with their texts.
    status_t Texts(const std::string& journal, const std::string& typed, int64 newest, int64 oldest,
                   const SearchOptions& options, std::vector<FoundEntry>* entries);
    // The tags of every journal's entries that start with prefix (ASCII letters in either
    // case), those of the most entries first, at most limit of them.
    status_t KnownTags(const std::string& prefix, int32 limit, std::vector<std::string>* tags);
    // One entry; B_ENTRY_NOT_FOUND when the archive lacks it.
    status_t Entry(const std::string& journal, int64 itemId, ArchivedEntry* entry);
    // Every entry of the journal, oldest item first, those marked deleted too.
    status_t Entries(const std::string& journal, std::vector<ArchivedEntry>* entries);
    // Hands the journal's entries that the server has not listed as deleted to each, one at a
    // time, in the order of their times; a status other than B_OK from each ends the reading
    // with it. Memory stays that of one entry however many there are.
    status_t EachEntry(const std::string& journal,
                       const std::function<status_t(const ArchivedEntry&)>& each);
    // The names of the journals the archive holds entries of, the user's own ("") first.
    status_t Journals(std::vector<std::string>* journals);
    // Checkpoints the write-ahead log into the file and truncates it: after a write failed for
    // want of space, what the log held goes back to the disk.
    status_t GiveBackLog();
    // B_OK when every entry has its text and the word index agrees with them.
    status_t CheckIndex();

private:
    class Writer;
    class Searcher;

    explicit JournalArchive(std::unique_ptr<Database> database);

    status_t _CreateSchema();
    status_t _CheckSchema();
    status_t _Migrate(int64 version);
    status_t _SplitLongTexts();
    // The journal's row id; made when missing and make is true, else 0 when missing.
    status_t _JournalId(const std::string& journal, bool make, int64* id);
    // Readies the search statements and finds the journal's row id (0 when it has none).
    status_t _StartSearch(const std::string& journal, int64* journalId);
    // Begins a change of the journal's rows: the transaction, the journal's row, the writer.
    status_t _BeginWriting(Transaction* transaction, const std::string& journal, int64* journalId);

    std::unique_ptr<Database> fDatabase;
    // Made at the first change and the first search; declared after the database, so they go
    // first.
    std::unique_ptr<Writer> fWriter;
    std::unique_ptr<Searcher> fSearcher;
};
