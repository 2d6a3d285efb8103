// One sync of one journal into the archive. It lists what changed on the server since the
// journal's last sync ("syncitems", page after page from the newest time each page lists, until
// the server has listed everything); entries listed as deleted are marked so and kept, made and
// changed entries become pending. Meanwhile it brings the pending entries ("getevents" "syncitems",
// page after page from just before the oldest one still pending) until none is pending and the
// listing has ended. Every page is written in one transaction as it arrives, so a sync that
// stops, fails or is killed loses nothing already stored, and the next one goes on from where
// it ended.
//
// The listing and the fetching run at once, and while a page is written the next ones are
// already asked for: their requests follow from the replies before them (a listing's newest
// time; the oldest entry still pending once the pages before are settled), so they need not
// wait for the writes. A fetched entry that a listing page taken after the fetch was asked for
// names is left pending, since that page may be newer. A failure of an exchange ends the sync
// after the page being written is stored.
//
// A server that would have it go on for ever cannot: a listing page that names no item not
// already listed ends the sync, and so does one past the pages the first page's total needs
// and kListingPagesSpare more; once many pages brought few items, its requests are paced
// (RequestPacing). A sync that marked more than kAskAboveDeletions entries asks whether to keep
// their local copies.
//
// Its exchanges share kept connections (KeptConnections), one for each exchange in flight, when
// the server keeps them.
//
// Threads: runs on its caller's thread (a worker's), with no lock of any kind held, and makes
// each exchange on a thread of its own (which also reads its reply), which it waits for before
// it returns; the stop flag may be raised from any thread, is read before each exchange and
// after each page is written, and the replies of exchanges under way when it is raised are not
// stored.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ExchangeAlerts.h"
#include "SupportDefs.h"

class CommandBlockManager;
class CommandSender;
class JournalArchive;
class KeptConnections;
class ResponseBlockManager;

class ArchiveSync {
public:
    struct Progress {
        // While the listing runs: changes listed so far of all the server announced; then
        // fetching: entries brought of those brought and those still pending.
        bool listing = true;
        int64 done = 0;
        int64 total = 0;
    };

    enum class Outcome {
        kDone,        // everything listed has been brought
        kStopped,     // the stop flag was raised
        kNoReply,     // an exchange failed; its network alert has been shown
        kRefused,     // the server refused a request (errorMessage, when it said why)
        kUnusable,    // a reply without "success" or without the keys it should hold
        kIncomplete,  // entries were listed that the server did not bring, twice over, or
                      // the listing ended short of the total it announced (listingCut)
        kStoreFailed  // the archive could not be written (storeStatus; B_DEVICE_FULL for a
                      // full disk, after which the write-ahead log was given back)
    };

    static constexpr int32 kListingPagesSpare = 10;
    static constexpr int64 kAskAboveDeletions = 20;

    struct Result {
        Outcome outcome = Outcome::kDone;
        std::string errorMessage;
        status_t storeStatus = B_OK;
        // kNoReply: what failed, when the sender said.
        std::optional<ExchangeFailure> failure;
        // kIncomplete: the listing ended before the server had listed what it announced.
        bool listingCut = false;
        // Entries brought by this sync, marked deleted by it and of those taken out (the
        // question's answer); entries still pending at its end.
        int64 fetched = 0;
        int64 deleted = 0;
        int64 erased = 0;
        int64 pending = 0;
    };

    using ProgressFunction = std::function<void(const Progress&)>;
    // Asked on the sync's thread when the sync marked more than kAskAboveDeletions entries
    // deleted: listed of the journal's kept entries before it. True keeps the local copies,
    // false takes them out.
    using KeepFunction = std::function<bool(int64 listed, int64 kept)>;

    // journal: empty for the user's own. The sender and the archive outlive the sync.
    ArchiveSync(CommandSender* sender, JournalArchive* archive, std::string journal);

    // Syncs; progress, when given, is called on this thread after every page. Without keep,
    // the local copies of deleted entries are always kept.
    Result Run(const std::atomic<bool>& stop, const ProgressFunction& progress = nullptr,
               const KeepFunction& keep = nullptr);

private:
    class PageExchange;
    struct Pass;

    Result _Run(const std::atomic<bool>& stop, const ProgressFunction& progress, Pass* pass);
    // The question, when the sync marked enough entries for it, and what its answer does.
    void _AskToKeep(const std::atomic<bool>& stop, const KeepFunction& keep, const Pass& pass,
                    Result* result);

    // One exchange that the server accepted, over the sync's kept connections: false with the
    // result's outcome set otherwise.
    bool _Exchange(CommandBlockManager* request, KeptConnections* connections,
                   std::unique_ptr<ResponseBlockManager>* reply, Result* result);
    // True, with result's outcome kStopped, when the stop flag is raised.
    static bool _Stopped(const std::atomic<bool>& stop, Result* result);
    void _AskListing(Pass* pass);
    // Asks for pages of entries while more should be on their way.
    void _AskEvents(const std::atomic<bool>& stop, Pass* pass);
    // Each takes the reply of its exchange in flight, asks for the next one and writes the page;
    // false when the sync ends.
    bool _TakeListing(const std::atomic<bool>& stop, const ProgressFunction& progress, Pass* pass,
                      Result* result);
    bool _TakeEvents(const std::atomic<bool>& stop, const ProgressFunction& progress, Pass* pass,
                     Result* result);
    static void _Report(const ProgressFunction& progress, const Pass& pass, const Result& result);
    bool _Stored(status_t status, Result* result);

    CommandSender* fSender;
    JournalArchive* fArchive;
    std::string fJournal;
};
