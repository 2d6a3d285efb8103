// The reading side of one archive file, shared by the searches of a window: a connection of its
// own, opened at the first search that finds the file, used by one search at a time.
//
// Threads: any; the searches of several threads take turns on the connection, and none of them
// may hold a window's lock while it waits for its turn.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "JournalArchive.h"

class ArchiveReader {
public:
    explicit ArchiveReader(std::string path);
    ~ArchiveReader();

    const std::string& Path() const { return fPath; }

    // Searches the journal (JournalArchive::Search) and reads where its sync stands. Before a
    // sync has made the file, B_ENTRY_NOT_FOUND with an empty result; B_INTERRUPTED, with an
    // empty result, once the options' cancel says so.
    status_t Search(const std::string& journal, const std::string& typed, int32 limit,
                    const SearchOptions& options, SearchResult* result, JournalSyncState* state);
    // The texts of rows a search found (JournalArchive::Texts), when they are to be shown.
    status_t Texts(const std::string& journal, const std::string& typed, int64 newest, int64 oldest,
                   const SearchOptions& options, std::vector<FoundEntry>* entries);
    // The known tags that start with prefix (JournalArchive::KnownTags); before a sync has made
    // the file, B_ENTRY_NOT_FOUND and none.
    status_t KnownTags(const std::string& prefix, int32 limit, std::vector<std::string>* tags);
    // Closes the connection, so that the next search opens the file anew: after a sync set a
    // damaged file aside for a new one.
    void Reopen();

private:
    // Opens the file at the first use; lets go of a connection that failed.
    status_t _Use(const std::function<status_t(JournalArchive*)>& use);

    const std::string fPath;
    std::mutex fLock;
    std::unique_ptr<JournalArchive> fArchive;
};
