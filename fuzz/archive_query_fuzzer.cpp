// Whatever the user types, the Archive's search is a query the word index takes: searching an
// archive on a real file for any text succeeds, and finds only entries of the journal searched.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "ArchiveQuery.h"
#include "JournalArchive.h"

namespace {

const std::string& ArchivePath() {
    static const std::string path = "/tmp/qb-archive-query-fuzzer-" + std::to_string(getpid());
    return path;
}

void RemoveArchive() {
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((ArchivePath() + suffix).c_str());
}

JournalArchive* Archive() {
    static std::unique_ptr<JournalArchive> archive = [] {
        const std::string& path = ArchivePath();
        RemoveArchive();
        atexit(RemoveArchive);
        std::unique_ptr<JournalArchive> made;
        if (JournalArchive::Open(path, &made) != B_OK) abort();
        const std::vector<SyncedEvent> own = {
            {1, "2024-01-01 10:00:00", "By the lake", "We walked \"down\" to the lake*."},
            {2, "2024-02-01 10:00:00", "Café", "NEAR(a b) OR c AND -d: {e f} ^g"},
        };
        if (made->StoreEntries("", own) != B_OK ||
            made->StoreEntries("club", {{3, "2024-03-01 10:00:00", "", "the lake"}}) != B_OK)
            abort();
        return made;
    }();
    return archive.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string typed(reinterpret_cast<const char*>(data), size);
    (void)ArchiveQuery::FromTyped(typed);
    SearchResult result;
    if (Archive()->Search("", typed, 10, &result) != B_OK) abort();
    for (const FoundEntry& entry : result.entries)
        if (entry.itemId != 1 && entry.itemId != 2) abort();
    return 0;
}
