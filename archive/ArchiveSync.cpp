#include "ArchiveSync.h"

#include <time.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "CommandBlockManager.h"
#include "CommandSender.h"
#include "JournalArchive.h"
#include "KeptConnections.h"
#include "OS.h"
#include "ReplyVerdict.h"
#include "RequestPacing.h"
#include "ResponseBlockManager.h"
#include "SyncRequest.h"

namespace {

// How often a fetch may bring nothing that is pending, once everything is listed, before the sync
// gives up: the first time the journal is listed again, since an entry may have changed once
// more after it was listed.
constexpr int kStallsAllowed = 2;

// Fetches in flight at once: while one page is written, the next two are on their way.
constexpr size_t kFetchesInFlight = 2;

// The journal's pending entries as the pages taken so far leave them, so that the request for
// the next page can be made before one is written; and which listing page of this sync named
// each entry last, so that a fetch does not undo what a listing taken after it was asked for
// says (an entry changed again, or deleted, after the fetch's page was made).
class PendingEntries {
public:
    explicit PendingEntries(std::map<int64, std::string> times) : fTimes(std::move(times)) {
        for (const auto& [item, time] : fTimes) fByTime.emplace(time, item);
    }

    // A listing page, the page'th of this sync: deletions leave, the other items become pending
    // at their times.
    void List(const std::vector<SyncItem>& items, int32 page) {
        for (const SyncItem& item : items) {
            fListedBy[item.itemId] = page;
            _Take(item.itemId);
            if (item.action == SyncItem::Action::kDelete) continue;
            fTimes[item.itemId] = item.time;
            fByTime.emplace(item.time, item.itemId);
        }
    }

    // Takes out of a fetch's page the entries that a listing page from the fence'th on named:
    // it was taken after the fetch was asked for, so it may be newer than the fetch's page.
    void DropListedFrom(int32 fence, std::vector<SyncedEvent>* events) const {
        std::erase_if(*events, [&](const SyncedEvent& event) {
            const auto found = fListedBy.find(event.itemId);
            return found != fListedBy.end() && found->second >= fence;
        });
    }

    // Takes out the entries a page brought; how many of them were pending.
    int64 Settle(const std::vector<SyncedEvent>& events) {
        int64 settled = 0;
        for (const SyncedEvent& event : events) settled += _Take(event.itemId);
        return settled;
    }

    // The time of the oldest one left after the skipped oldest ones; empty when none is.
    std::string Oldest(int64 skipped = 0) const {
        if (skipped >= Count()) return "";
        return std::next(fByTime.begin(), skipped)->first;
    }
    int64 Count() const { return int64(fTimes.size()); }

private:
    bool _Take(int64 itemId) {
        const auto found = fTimes.find(itemId);
        if (found == fTimes.end()) return false;
        fByTime.erase({found->second, found->first});
        fTimes.erase(found);
        return true;
    }

    std::map<int64, std::string> fTimes;
    std::set<std::pair<std::string, int64>> fByTime;
    std::map<int64, int32> fListedBy;
};

// The listing pages a sync asks for at most: as many as the first page's total needs at its
// size, and a few more for changes made while it lists.
int32 ListingPagesAllowed(const SyncListing& first) {
    const int64 pageSize = std::max(first.count, 1);
    const int64 needed = (int64(first.total) + pageSize - 1) / pageSize;
    return int32(std::min<int64>(needed + ArchiveSync::kListingPagesSpare, INT32_MAX));
}

// Counts the exchanges that have ended, so that the sync can wait for whichever ends next.
class Endings {
public:
    void Ended() {
        {
            std::lock_guard lock(fMutex);
            fCount++;
        }
        fEnded.notify_all();
    }

    int64 Count() {
        std::lock_guard lock(fMutex);
        return fCount;
    }

    // Returns once more than seen exchanges have ended.
    void WaitPast(int64 seen) {
        std::unique_lock lock(fMutex);
        fEnded.wait(lock, [&] { return fCount > seen; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fEnded;
    int64 fCount = 0;
};

}  // namespace

// One exchange, made on a thread of its own from the moment it is made; Take waits for its end.
// Its request and reply belong to that thread until then, which also reads the reply into a
// listing or a page of entries, so that the sync's thread only writes; its end is told to
// endings.
class ArchiveSync::PageExchange {
public:
    enum class Reading { kListing, kEvents };

    PageExchange(ArchiveSync* sync, std::unique_ptr<CommandBlockManager> request, Reading reading,
                 Endings* endings, KeptConnections* connections)
        : fSync(sync),
          fRequest(std::move(request)),
          fReading(reading),
          fEndings(endings),
          fConnections(connections) {
        fThread =
            spawn_thread(&PageExchange::_Run, "ArchiveSync exchange", B_NORMAL_PRIORITY, this);
        if (fThread >= 0) {
            resume_thread(fThread);
        } else {
            // No thread to spare: the exchange is made now, on the caller's.
            _Run(this);
        }
    }

    ~PageExchange() { _Wait(); }

    PageExchange(const PageExchange&) = delete;
    PageExchange& operator=(const PageExchange&) = delete;

    // Whether Take would not wait.
    bool Ended() const { return fEnded; }

    // Whether the server accepted the request; false with result's outcome (and error message)
    // set when the exchange failed. Then the reply as read: none when it lacks what a listing or
    // a page of entries holds.
    bool Take(Result* result) {
        _Wait();
        if (fAccepted) return true;
        result->outcome = fFailure.outcome;
        result->errorMessage = fFailure.errorMessage;
        result->failure = fFailure.failure;
        return false;
    }
    std::optional<SyncListing>& Listing() { return fListing; }
    std::optional<std::vector<SyncedEvent>>& Events() { return fEvents; }

private:
    static int32 _Run(void* data) {
        auto* exchange = static_cast<PageExchange*>(data);
        std::unique_ptr<ResponseBlockManager> reply;
        exchange->fAccepted = exchange->fSync->_Exchange(
            exchange->fRequest.get(), exchange->fConnections, &reply, &exchange->fFailure);
        if (exchange->fAccepted && exchange->fReading == Reading::kListing)
            exchange->fListing = SyncRequest::ReadListing(*reply);
        else if (exchange->fAccepted)
            exchange->fEvents = SyncRequest::ReadEvents(*reply);
        exchange->fEnded = true;
        exchange->fEndings->Ended();
        return 0;
    }

    void _Wait() {
        if (fThread < 0) return;
        status_t result = B_OK;
        wait_for_thread(fThread, &result);
        fThread = -1;
    }

    ArchiveSync* fSync;
    std::unique_ptr<CommandBlockManager> fRequest;
    const Reading fReading;
    std::optional<SyncListing> fListing;
    std::optional<std::vector<SyncedEvent>> fEvents;
    Result fFailure;
    Endings* fEndings;
    KeptConnections* fConnections;
    std::atomic<bool> fEnded = false;
    bool fAccepted = false;
    thread_id fThread = -1;
};

ArchiveSync::ArchiveSync(CommandSender* sender, JournalArchive* archive, std::string journal)
    : fSender(sender), fArchive(archive), fJournal(std::move(journal)) {}

// Where one run stands: the exchanges in flight, the pending entries as the pages taken leave
// them, and how far the listing has come.
struct ArchiveSync::Pass {
    explicit Pass(std::map<int64, std::string> times) : pending(std::move(times)) {}

    // A fetch in flight: how many listing pages had been taken when it was asked for, and
    // whether it was asked from the oldest entry pending (not from past the pages before it).
    struct Fetch {
        std::unique_ptr<PageExchange> exchange;
        int32 fence = 0;
        bool fromOldest = true;
    };

    // Declared before the exchanges, which tell them of their ends and run over their
    // connections until they are gone.
    Endings endings;
    KeptConnections connections;
    PendingEntries pending;
    RequestPacing pacing;
    // Items the listing has named since it last began from the journal's last sync, and the
    // listing pages the first page's total allows.
    std::set<int64> listedItems;
    int32 listingPagesAllowed = 0;
    // Entries this sync marked deleted, and the journal's other entries as it began.
    std::vector<int64> marked;
    int64 keptBefore = 0;
    std::unique_ptr<PageExchange> listing;
    // Oldest first.
    std::deque<Fetch> events;
    int32 listingPages = 0;
    // Where the listing has come to, and the most items one of its pages held.
    std::string lastSync;
    int32 pageSize = 1;
    bool listed = false;
    // A fetch brought nothing pending while the listing ran: the next waits for the listing.
    bool stalled = false;
    Progress listedSoFar;
};

ArchiveSync::Result ArchiveSync::Run(const std::atomic<bool>& stop,
                                     const ProgressFunction& progress, const KeepFunction& keep) {
    Result result;
    JournalSyncState state;
    std::map<int64, std::string> times;
    if (!_Stored(fArchive->State(fJournal, &state), &result) ||
        !_Stored(fArchive->PendingTimes(fJournal, &times), &result) ||
        !_Stored(fArchive->DeferWordsIfEmpty(), &result))
        return result;
    Pass pass(std::move(times));
    pass.lastSync = state.lastSync;
    pass.keptBefore = state.entries;
    result = _Run(stop, progress, &pass);
    // However the sync ended, what it stored is searchable before anything is asked; but a disk
    // that is full has no room for the index, which the next sync then builds.
    if (result.storeStatus != B_DEVICE_FULL) {
        Result building = result;
        if (!_Stored(fArchive->IndexDeferredWords(), &building) && result.outcome == Outcome::kDone)
            result = building;
    }
    _AskToKeep(stop, keep, pass, &result);
    return result;
}

// Asked whatever else ended the sync, since its marks are written; a stop asks nothing, and the
// copies stay.
void ArchiveSync::_AskToKeep(const std::atomic<bool>& stop, const KeepFunction& keep,
                             const Pass& pass, Result* result) {
    if (int64(pass.marked.size()) <= kAskAboveDeletions || !keep || stop ||
        keep(int64(pass.marked.size()), pass.keptBefore))
        return;
    int64 erased = 0;
    Result erasing;
    if (!_Stored(fArchive->EraseDeleted(fJournal, pass.marked, &erased), &erasing)) {
        if (result->outcome == Outcome::kDone) *result = erasing;
        return;
    }
    result->erased = erased;
}

ArchiveSync::Result ArchiveSync::_Run(const std::atomic<bool>& stop,
                                      const ProgressFunction& progress, Pass* passPointer) {
    Pass& pass = *passPointer;
    Result result;
    result.pending = pass.pending.Count();
    if (_Stopped(stop, &result)) return result;
    _AskListing(&pass);
    // Whichever reply has come is taken: listing pages, cheap to write, as soon as they come, so
    // that the listing runs ahead of the fetching; pages of entries in the order asked for.
    for (int stalls = 0;;) {
        const int64 seen = pass.endings.Count();
        bool took = false;
        if (pass.listing != nullptr && pass.listing->Ended()) {
            if (!_TakeListing(stop, progress, &pass, &result)) return result;
            took = true;
        }
        _AskEvents(stop, &pass);
        if (!pass.events.empty() && pass.events.front().exchange->Ended()) {
            if (!_TakeEvents(stop, progress, &pass, &result)) return result;
            took = true;
        }
        if (pass.listing != nullptr || !pass.events.empty()) {
            if (!took) pass.endings.WaitPast(seen);
            continue;
        }
        if (_Stopped(stop, &result)) return result;
        if (pass.pending.Count() == 0) break;
        // Everything is listed and the fetching brought nothing pending.
        if (++stalls == kStallsAllowed) {
            result.outcome = Outcome::kIncomplete;
            return result;
        }
        // Listed once more; the fetching goes on when that listing ends.
        pass.listed = false;
        pass.listedItems.clear();
        pass.stalled = true;
        _AskListing(&pass);
    }
    _Stored(fArchive->FinishSync(fJournal, int64(time(nullptr))), &result);
    return result;
}

bool ArchiveSync::_Stored(status_t status, Result* result) {
    if (status == B_OK) return true;
    result->outcome = Outcome::kStoreFailed;
    result->storeStatus = status;
    // The page was undone; what the log holds of the pages before goes into the file, so that
    // the log does not keep the space the disk lacks.
    if (status == B_DEVICE_FULL) fArchive->GiveBackLog();
    return false;
}

bool ArchiveSync::_Stopped(const std::atomic<bool>& stop, Result* result) {
    if (!stop) return false;
    result->outcome = Outcome::kStopped;
    return true;
}

bool ArchiveSync::_Exchange(CommandBlockManager* request, KeptConnections* connections,
                            std::unique_ptr<ResponseBlockManager>* reply, Result* result) {
    std::unique_ptr<char[]> raw(fSender->SendKeptCommand(request, &result->failure, connections));
    if (raw == nullptr) {
        result->outcome = Outcome::kNoReply;
        return false;
    }
    *reply = std::make_unique<ResponseBlockManager>(raw.get());
    const ReplyVerdict verdict(**reply);
    if (verdict.Done()) return true;
    result->outcome = verdict.Refused() ? Outcome::kRefused : Outcome::kUnusable;
    if (verdict.ErrorMessage() != nullptr) result->errorMessage = verdict.ErrorMessage();
    return false;
}

void ArchiveSync::_AskListing(Pass* pass) {
    auto request = std::make_unique<CommandBlockManager>();
    SyncRequest::FillListing(request.get(), fJournal, pass->lastSync);
    pass->pacing.WaitToSend();
    pass->listing =
        std::make_unique<PageExchange>(this, std::move(request), PageExchange::Reading::kListing,
                                       &pass->endings, &pass->connections);
}

// Fetches are asked for while fewer than kFetchesInFlight are, each from the oldest entry
// pending past the pages of those in flight, once it has a page of entries pending past them or
// the listing has ended: its page then holds entries already listed rather than ones a later
// listing would have it bring again.
void ArchiveSync::_AskEvents(const std::atomic<bool>& stop, Pass* pass) {
    while (pass->events.size() < kFetchesInFlight && !stop) {
        const int64 skipped = int64(pass->events.size()) * pass->pageSize;
        const std::string oldest = pass->pending.Oldest(skipped);
        if (oldest.empty() ||
            (!pass->listed && (pass->stalled || pass->pending.Count() < skipped + pass->pageSize)))
            return;
        auto request = std::make_unique<CommandBlockManager>();
        SyncRequest::FillEvents(request.get(), fJournal, SyncRequest::SecondBefore(oldest));
        pass->pacing.WaitToSend();
        pass->events.push_back({std::make_unique<PageExchange>(this, std::move(request),
                                                               PageExchange::Reading::kEvents,
                                                               &pass->endings, &pass->connections),
                                pass->listingPages, skipped == 0});
    }
}

bool ArchiveSync::_TakeListing(const std::atomic<bool>& stop, const ProgressFunction& progress,
                               Pass* pass, Result* result) {
    if (!pass->listing->Take(result)) return false;
    const std::optional<SyncListing> listing = std::move(pass->listing->Listing());
    pass->listing.reset();
    if (!listing) {
        result->outcome = Outcome::kUnusable;
        return false;
    }
    pass->pacing.PageCame(listing->items.size());
    // Items of kinds the archive leaves out count as new: only their number is known.
    size_t newItems = size_t(std::max(listing->count - int32(listing->items.size()), 0));
    for (const SyncItem& item : listing->items)
        newItems += pass->listedItems.insert(item.itemId).second;
    if (pass->listingPagesAllowed == 0) pass->listingPagesAllowed = ListingPagesAllowed(*listing);
    pass->pending.List(listing->items, pass->listingPages++);
    pass->pageSize = std::max(pass->pageSize, listing->count);
    pass->listed = listing->count >= listing->total;
    // A page that brings nothing new, or would not move on, or one past what the total needs:
    // asking again would not end.
    result->listingCut = !pass->listed && (newItems == 0 || listing->newest.empty() ||
                                           listing->newest <= pass->lastSync ||
                                           pass->listingPages >= pass->listingPagesAllowed);
    if (!pass->listed && !result->listingCut) {
        pass->lastSync = listing->newest;
        if (!stop) _AskListing(pass);
    } else {
        pass->stalled = false;
    }
    const size_t markedBefore = pass->marked.size();
    if (!_Stored(fArchive->ApplyListing(fJournal, listing->items, listing->newest, &pass->marked),
                 result))
        return false;
    result->deleted += int64(pass->marked.size() - markedBefore);
    result->pending = pass->pending.Count();
    Progress& listed = pass->listedSoFar;
    if (listed.total == 0) listed.total = listing->total;
    listed.done += listing->count;
    _Report(progress, *pass, *result);
    if (result->listingCut) {
        result->outcome = Outcome::kIncomplete;
        return false;
    }
    return !_Stopped(stop, result);
}

bool ArchiveSync::_TakeEvents(const std::atomic<bool>& stop, const ProgressFunction& progress,
                              Pass* pass, Result* result) {
    Pass::Fetch fetch = std::move(pass->events.front());
    pass->events.pop_front();
    if (!fetch.exchange->Take(result)) return false;
    std::optional<std::vector<SyncedEvent>> events = std::move(fetch.exchange->Events());
    if (!events) {
        result->outcome = Outcome::kUnusable;
        return false;
    }
    pass->pacing.PageCame(events->size());
    pass->pending.DropListedFrom(fetch.fence, &*events);
    // A page from the oldest entry that settles nothing asks for none after it: the same one
    // would come again. One from past other pages may find them settled by those.
    if (pass->pending.Settle(*events) > 0 || !fetch.fromOldest)
        _AskEvents(stop, pass);
    else if (!pass->listed)
        pass->stalled = true;
    int64 settled = 0;
    if (!_Stored(fArchive->StoreEntries(fJournal, *events, &settled), result)) return false;
    result->fetched += settled;
    result->pending = pass->pending.Count();
    _Report(progress, *pass, *result);
    return !_Stopped(stop, result);
}

// While the listing runs, how far it has come; then the entries brought of those brought and
// still pending.
void ArchiveSync::_Report(const ProgressFunction& progress, const Pass& pass,
                          const Result& result) {
    if (!progress) return;
    if (pass.listed)
        progress({false, result.fetched, result.fetched + result.pending});
    else
        progress(pass.listedSoFar);
}
