// What the archive's tests share: archive files in the test's own directory, the server's
// entries as the archive should hold them, and a sync run the way the program runs it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveSync.h"
#include "ExchangeSender.h"
#include "JournalArchive.h"
#include "JournalTestServer.h"

// A path for an archive file in the test directory, with no file of that name left over.
std::string FreshArchivePath(const std::string& name);
// The entries of one journal of the server (empty: the user's own), in item order, as a sync
// stores them.
std::vector<ArchivedEntry> ServerEntries(JournalTestServer& server, const std::string& journal);
// The entries of the journal the archive holds, in item order: those the server has not listed
// as deleted, every one, and the item ids of the ones it has.
std::vector<ArchivedEntry> ArchiveEntries(const std::string& path, const std::string& journal);
std::vector<ArchivedEntry> AllArchiveEntries(const std::string& path, const std::string& journal);
std::vector<int64> DeletedItemIds(const std::string& path, const std::string& journal = "");
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// A sender pointed at the server.
class ServerSender : public ExchangeSender {
public:
    explicit ServerSender(const JournalTestServer& server) {
        host.serverHost = "127.0.0.1:" + std::to_string(server.Port());
    }
};

// Opens the archive and syncs one journal into it.
ArchiveSync::Result SyncArchive(CommandSender* sender, const std::string& path,
                                const std::string& journal = "",
                                const ArchiveSync::ProgressFunction& progress = nullptr,
                                const std::atomic<bool>* stop = nullptr,
                                const ArchiveSync::KeepFunction& keep = nullptr);
// The form bodies of the requests the server has received since the first skipped ones, with
// the keys every request carries taken off.
std::vector<std::string> RequestBodies(const JournalTestServer& server, size_t skipped = 0);
