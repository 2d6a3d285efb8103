// archive_sync_child ARCHIVE PORT [FILE_SIZE_LIMIT]: syncs the user's own journal of the demo
// account on the test server at 127.0.0.1:PORT into ARCHIVE, and exits 0 once everything has
// been brought, 3 when the archive met a full disk, 1 otherwise. Tests kill it at random points
// of its sync; with a limit, no file it writes may grow past so many bytes, as on a full disk.
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ArchiveSync.h"
#include "ExchangeSender.h"
#include "JournalArchive.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: %s ARCHIVE PORT [FILE_SIZE_LIMIT]\n", argv[0]);
        return 2;
    }
    if (argc == 4) {
        // A write past the limit then fails with EFBIG instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = strtoull(argv[3], nullptr, 10);
        const rlimit fileSize = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 2;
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
    if (result.outcome == ArchiveSync::Outcome::kDone) return 0;
    fprintf(stderr, "archive_sync_child: outcome %d, status %d\n", int(result.outcome),
            int(result.storeStatus));
    return result.outcome == ArchiveSync::Outcome::kStoreFailed &&
                   result.storeStatus == B_DEVICE_FULL
               ? 3
               : 1;
}
