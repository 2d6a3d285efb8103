// archive_sync_child ARCHIVE PORT: syncs the user's own journal of the demo account on the test
// server at 127.0.0.1:PORT into ARCHIVE, and exits 0 once everything has been brought. Tests
// kill it at random points of its sync.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ArchiveSync.h"
#include "ExchangeSender.h"
#include "JournalArchive.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s ARCHIVE PORT\n", argv[0]);
        return 2;
    }
    ExchangeSender sender;
    sender.host.serverHost = std::string("127.0.0.1:") + argv[2];
    std::unique_ptr<JournalArchive> archive;
    if (status_t status = JournalArchive::Open(argv[1], &archive); status != B_OK) {
        fprintf(stderr, "archive_sync_child: cannot open %s (%d)\n", argv[1], int(status));
        return 1;
    }
    const std::atomic<bool> stop{false};
    const ArchiveSync::Result result = ArchiveSync(&sender, archive.get(), "").Run(stop);
    return result.outcome == ArchiveSync::Outcome::kDone ? 0 : 1;
}
