/*
 * Gives archive tests their files, the entries they should expect and their sync runs. A test
 * takes a path from FreshArchivePath, fills the archive through SyncArchive, and can then compare
 * ArchiveEntries with ServerEntries, since both return ArchivedEntry values. The helpers that read
 * or sync an archive open it anew and close it on return, so results come back through the file
 * and not from a connection kept open. A failed open is recorded with EXPECT, because ASSERT
 * cannot be used in a function that returns a value.
 */
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ResponseBlockManager.h"
#include "TestDirectories.h"

std::string FreshArchivePath(const std::string& name) {
    const std::string path = TestDirectories::Current().Root() + "/" + name + ".archive";
    // SQLite keeps its log and shared memory beside the database, and a log left over could be
    // taken for the new file's. Names that do not exist make unlink fail, which does not matter
    // here.
    for (const char* suffix : {"", "-wal", "-shm", ".damaged", ".damaged-wal"})
        unlink((path + suffix).c_str());
    return path;
}

namespace {

// What the server keeps with an entry, read as a reply names it.
EntryProperties ServerProperties(const JournalAccount::Entry& entry) {
    // The reply names the entry as item 1 whatever its real id is, so the parsed result is picked
    // out under key 1 below.
    std::string reply =
        "HTTP/1.1 200 OK\r\n\r\nevents_count\n1\nevents_1_itemid\n1\n"
        "events_1_security\n" +
        entry.security + "\nevents_1_allowmask\n" + std::to_string(entry.allowMask) +
        "\nprop_count\n" + std::to_string(entry.properties.size()) + "\n";
    // The reply counts from 1: properties[0] becomes prop_1.
    for (size_t i = 0; i < entry.properties.size(); i++) {
        const std::string prefix = "prop_" + std::to_string(i + 1);
        reply += prefix + "_itemid\n1\n" + prefix + "_name\n" + entry.properties[i].first + "\n" +
                 prefix + "_value\n" + entry.properties[i].second + "\n";
    }
    ResponseBlockManager block(reply.c_str());
    return ReadEntryProperties(block)[1];
}

}  // namespace

std::vector<ArchivedEntry> ServerEntries(JournalTestServer& server, const std::string& journal) {
    std::vector<ArchivedEntry> entries;
    for (const JournalAccount::Entry& entry : server.Service().Account().entries)
        if (entry.journal == journal)
            entries.push_back({entry.itemId, entry.eventTime, entry.subject, entry.event, false,
                               ServerProperties(entry), entry.anum,
                               server.Service().EntryUrl(entry)});
    std::sort(entries.begin(), entries.end(),
              [](const ArchivedEntry& a, const ArchivedEntry& b) { return a.itemId < b.itemId; });
    return entries;
}

std::vector<ArchivedEntry> AllArchiveEntries(const std::string& path, const std::string& journal) {
    std::unique_ptr<JournalArchive> archive;
    std::vector<ArchivedEntry> entries;
    EXPECT_EQ(JournalArchive::OpenExisting(path, &archive), B_OK) << path;
    // After a failed open the result is an empty list, beside the failure already recorded.
    if (archive != nullptr) {
        EXPECT_EQ(archive->Entries(journal, &entries), B_OK);
    }
    return entries;
}

std::vector<ArchivedEntry> ArchiveEntries(const std::string& path, const std::string& journal) {
    std::vector<ArchivedEntry> entries = AllArchiveEntries(path, journal);
    std::erase_if(entries, [](const ArchivedEntry& entry) { return entry.deleted; });
    return entries;
}

std::vector<int64> DeletedItemIds(const std::string& path, const std::string& journal) {
    std::vector<int64> ids;
    for (const ArchivedEntry& entry : AllArchiveEntries(path, journal))
        if (entry.deleted) ids.push_back(entry.itemId);
    return ids;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

ArchiveSync::Result SyncArchive(CommandSender* sender, const std::string& path,
                                const std::string& journal,
                                const ArchiveSync::ProgressFunction& progress,
                                const std::atomic<bool>* stop,
                                const ArchiveSync::KeepFunction& keep) {
    std::unique_ptr<JournalArchive> archive;
    const status_t status = JournalArchive::Open(path, &archive);
    EXPECT_EQ(status, B_OK) << path;
    // The caller gets the same kind of result as from a sync that could not store, with the open's
    // status in it.
    if (status != B_OK) {
        ArchiveSync::Result failed;
        failed.outcome = ArchiveSync::Outcome::kStoreFailed;
        failed.storeStatus = status;
        return failed;
    }
    // Stands in for the stop flag when the caller gives none; it outlives Run, which is called in
    // the return statement.
    const std::atomic<bool> never{false};
    return ArchiveSync(sender, archive.get(), journal)
        .Run(stop != nullptr ? *stop : never, progress, keep);
}

std::vector<std::string> RequestBodies(const JournalTestServer& server, size_t skipped) {
    static const std::string kCommonKeys = "&user=";
    std::vector<std::string> bodies;
    const std::vector<std::string> requests = server.RequestsInArrivalOrder();
    for (size_t i = skipped; i < requests.size(); i++) {
        const size_t start = requests[i].find("\r\n\r\n");
        std::string body = start == std::string::npos ? "" : requests[i].substr(start + 4);
        // A body "mode=x&user=joe&ver=1" is cut to "mode=x". Without the marker find gives npos,
        // and substr then keeps the whole body.
        body = body.substr(0, body.find(kCommonKeys));
        bodies.push_back(body);
    }
    return bodies;
}
