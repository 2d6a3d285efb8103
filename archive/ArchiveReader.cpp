#include "ArchiveReader.h"

ArchiveReader::ArchiveReader(std::string path) : fPath(std::move(path)) {}

ArchiveReader::~ArchiveReader() = default;

status_t ArchiveReader::Search(const std::string& journal, const std::string& typed, int32 limit,
                               const SearchOptions& options, SearchResult* result,
                               JournalSyncState* state) {
    *result = SearchResult();
    *state = JournalSyncState();
    std::lock_guard lock(fLock);
    status_t status = B_OK;
    if (fArchive == nullptr && (status = JournalArchive::OpenExisting(fPath, &fArchive)) != B_OK)
        return status;
    if ((status = fArchive->Search(journal, typed, limit, result, options)) != B_OK ||
        (status = fArchive->State(journal, state)) != B_OK) {
        // A connection that failed is not trusted again; one that was told to stop is whole.
        if (status != B_INTERRUPTED) fArchive.reset();
        *result = SearchResult();
    }
    return status;
}

status_t ArchiveReader::KnownTags(const std::string& prefix, int32 limit,
                                  std::vector<std::string>* tags) {
    tags->clear();
    std::lock_guard lock(fLock);
    status_t status = B_OK;
    if (fArchive == nullptr && (status = JournalArchive::OpenExisting(fPath, &fArchive)) != B_OK)
        return status;
    if ((status = fArchive->KnownTags(prefix, limit, tags)) != B_OK) fArchive.reset();
    return status;
}

void ArchiveReader::Reopen() {
    std::lock_guard lock(fLock);
    fArchive.reset();
}
