// One sync of one journal into the archive. First it lists what changed on the server since the
// journal's last sync ("syncitems", page after page from the newest time each page lists, until
// the server has listed everything); deletions are applied as they are listed, made and changed
// entries become pending. Then it brings the pending entries ("getevents" "syncitems", page
// after page from just before the oldest one still pending) until none is pending. Every page
// is written in one transaction as it arrives, so a sync that stops, fails or is killed loses
// nothing already stored, and the next one goes on from where it ended.
//
// While a page is written, the next one is already asked for: its request follows from the
// reply before it (a listing's newest time; the oldest entry still pending once the page is
// settled), so it need not wait for the write. A failure of that exchange ends the sync after
// the page before it is stored.
//
// Threads: runs on its caller's thread (a worker's), with no lock of any kind held, and makes
// each exchange on a thread of its own, which it waits for before it returns; the stop flag may
// be raised from any thread, is read before each exchange and after each page is written, and
// the reply of an exchange under way when it is raised is not stored.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "SupportDefs.h"

class CommandBlockManager;
class CommandSender;
class JournalArchive;
class ResponseBlockManager;

class ArchiveSync {
public:
    struct Progress {
        // Listing: changes listed so far of all the server announced; then fetching: entries
        // brought of all pending when fetching began.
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
        kIncomplete,  // entries were listed that the server did not bring, twice over
        kStoreFailed  // the archive could not be written (storeStatus)
    };

    struct Result {
        Outcome outcome = Outcome::kDone;
        std::string errorMessage;
        status_t storeStatus = B_OK;
        // Entries brought and deleted by this sync; entries still pending at its end.
        int64 fetched = 0;
        int64 deleted = 0;
        int64 pending = 0;
    };

    using ProgressFunction = std::function<void(const Progress&)>;

    // journal: empty for the user's own. The sender and the archive outlive the sync.
    ArchiveSync(CommandSender* sender, JournalArchive* archive, std::string journal);

    // Syncs; progress, when given, is called on this thread after every page.
    Result Run(const std::atomic<bool>& stop, const ProgressFunction& progress = nullptr);

private:
    class PageExchange;

    // One exchange that the server accepted: false with the result's outcome set otherwise.
    bool _Exchange(CommandBlockManager* request, std::unique_ptr<ResponseBlockManager>* reply,
                   Result* result);
    // True, with result's outcome kStopped, when the stop flag is raised.
    static bool _Stopped(const std::atomic<bool>& stop, Result* result);
    bool _List(const std::atomic<bool>& stop, const ProgressFunction& progress, Result* result);
    // False when the sync ends; *stalled when a page brought nothing pending.
    bool _Fetch(const std::atomic<bool>& stop, const ProgressFunction& progress, Result* result,
                bool* stalled);
    bool _Stored(status_t status, Result* result);

    CommandSender* fSender;
    JournalArchive* fArchive;
    std::string fJournal;
};
