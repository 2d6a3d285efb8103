/*
 * Passes each read to one JournalArchive connection, which _Use opens when needed and guards with
 * fLock. The public calls hand their work to _Use as a callback and clear their outputs first, so
 * a failed open leaves no earlier results behind.
 */
#include "ArchiveReader.h"

ArchiveReader::ArchiveReader(std::string path) : fPath(std::move(path)) {}

ArchiveReader::~ArchiveReader() = default;

// The lock is held through the opening and the whole callback, so use must not call back into this
// reader: the mutex is not recursive.
status_t ArchiveReader::_Use(const std::function<status_t(JournalArchive*)>& use) {
    std::lock_guard lock(fLock);
    status_t status = B_OK;
    if (fArchive == nullptr && (status = JournalArchive::OpenExisting(fPath, &fArchive)) != B_OK)
        return status;
    status = use(fArchive.get());
    // A connection that failed is not trusted again; one that was told to stop is whole.
    if (status != B_OK && status != B_INTERRUPTED) fArchive.reset();
    return status;
}

status_t ArchiveReader::Search(const std::string& journal, const std::string& typed, int32 limit,
                               const SearchOptions& options, SearchResult* result,
                               JournalSyncState* state) {
    *result = SearchResult();
    *state = JournalSyncState();
    // Rows and sync state are read under one hold of the lock, so neither a Reopen nor another
    // search on this reader comes between them.
    const status_t status = _Use([&](JournalArchive* archive) {
        status_t done = archive->Search(journal, typed, limit, result, options);
        return done == B_OK ? archive->State(journal, state) : done;
    });
    // The search may have filled the rows before reading the state failed, so they are dropped
    // here.
    if (status != B_OK) *result = SearchResult();
    return status;
}

status_t ArchiveReader::Texts(const std::string& journal, const std::string& typed, int64 newest,
                              int64 oldest, const SearchOptions& options,
                              std::vector<FoundEntry>* entries) {
    entries->clear();
    return _Use([&](JournalArchive* archive) {
        return archive->Texts(journal, typed, newest, oldest, options, entries);
    });
}

status_t ArchiveReader::KnownTags(const std::string& prefix, int32 limit,
                                  std::vector<std::string>* tags) {
    tags->clear();
    return _Use([&](JournalArchive* archive) { return archive->KnownTags(prefix, limit, tags); });
}

// Waits for a running read to finish, since that holds the same lock; the next _Use then opens the
// file at fPath again.
void ArchiveReader::Reopen() {
    std::lock_guard lock(fLock);
    fArchive.reset();
}
