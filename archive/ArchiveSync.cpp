#include "ArchiveSync.h"

#include <time.h>

#include <map>
#include <memory>
#include <set>

#include "CommandBlockManager.h"
#include "CommandSender.h"
#include "JournalArchive.h"
#include "OS.h"
#include "ReplyVerdict.h"
#include "ResponseBlockManager.h"
#include "SyncRequest.h"

namespace {

// How often a fetch may bring nothing that is pending before the sync gives up: the first time
// the journal is listed again, since an entry may have changed once more after it was listed.
constexpr int kStallsAllowed = 2;

// The journal's pending entries as the pages written so far leave them, so that the request for
// the next page can be made before this one is written.
class PendingEntries {
public:
    explicit PendingEntries(std::map<int64, std::string> times) : fTimes(std::move(times)) {
        for (const auto& [item, time] : fTimes) fByTime.emplace(time, item);
    }

    // Takes out the entries a page brought; how many of them were pending.
    int64 Settle(const std::vector<SyncedEvent>& events) {
        int64 settled = 0;
        for (const SyncedEvent& event : events) {
            const auto found = fTimes.find(event.itemId);
            if (found == fTimes.end()) continue;
            fByTime.erase({found->second, found->first});
            fTimes.erase(found);
            settled++;
        }
        return settled;
    }

    // The time of the oldest one left; empty when none is.
    std::string Oldest() const { return fByTime.empty() ? "" : fByTime.begin()->first; }

private:
    std::map<int64, std::string> fTimes;
    std::set<std::pair<std::string, int64>> fByTime;
};

}  // namespace

// One exchange, made on a thread of its own from the moment it is made; Take waits for its end.
// Its request and reply belong to that thread until then.
class ArchiveSync::PageExchange {
public:
    PageExchange(ArchiveSync* sync, std::unique_ptr<CommandBlockManager> request)
        : fSync(sync), fRequest(std::move(request)) {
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

    // The reply the server accepted; false with result's outcome (and error message) set when
    // the exchange failed.
    bool Take(std::unique_ptr<ResponseBlockManager>* reply, Result* result) {
        _Wait();
        if (!fAccepted) {
            result->outcome = fFailure.outcome;
            result->errorMessage = fFailure.errorMessage;
            return false;
        }
        *reply = std::move(fReply);
        return true;
    }

private:
    static int32 _Run(void* data) {
        auto* exchange = static_cast<PageExchange*>(data);
        exchange->fAccepted = exchange->fSync->_Exchange(exchange->fRequest.get(),
                                                         &exchange->fReply, &exchange->fFailure);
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
    std::unique_ptr<ResponseBlockManager> fReply;
    Result fFailure;
    bool fAccepted = false;
    thread_id fThread = -1;
};

ArchiveSync::ArchiveSync(CommandSender* sender, JournalArchive* archive, std::string journal)
    : fSender(sender), fArchive(archive), fJournal(std::move(journal)) {}

ArchiveSync::Result ArchiveSync::Run(const std::atomic<bool>& stop,
                                     const ProgressFunction& progress) {
    Result result;
    for (int stalls = 0;;) {
        bool stalled = false;
        if (!_List(stop, progress, &result) || !_Fetch(stop, progress, &result, &stalled))
            return result;
        if (!stalled) break;
        if (++stalls == kStallsAllowed) {
            result.outcome = Outcome::kIncomplete;
            return result;
        }
    }
    _Stored(fArchive->FinishSync(fJournal, int64(time(nullptr))), &result);
    return result;
}

bool ArchiveSync::_Stored(status_t status, Result* result) {
    if (status == B_OK) return true;
    result->outcome = Outcome::kStoreFailed;
    result->storeStatus = status;
    return false;
}

bool ArchiveSync::_Stopped(const std::atomic<bool>& stop, Result* result) {
    if (!stop) return false;
    result->outcome = Outcome::kStopped;
    return true;
}

bool ArchiveSync::_Exchange(CommandBlockManager* request,
                            std::unique_ptr<ResponseBlockManager>* reply, Result* result) {
    std::unique_ptr<char[]> raw(fSender->SendCommand(request));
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

bool ArchiveSync::_List(const std::atomic<bool>& stop, const ProgressFunction& progress,
                        Result* result) {
    JournalSyncState state;
    if (!_Stored(fArchive->State(fJournal, &state), result)) return false;
    const auto listingFrom = [this](const std::string& lastSync) {
        auto request = std::make_unique<CommandBlockManager>();
        SyncRequest::FillListing(request.get(), fJournal, lastSync);
        return std::make_unique<PageExchange>(this, std::move(request));
    };
    if (_Stopped(stop, result)) return false;
    std::string lastSync = state.lastSync;
    std::unique_ptr<PageExchange> next = listingFrom(lastSync);
    for (Progress listed;;) {
        std::unique_ptr<ResponseBlockManager> reply;
        if (!next->Take(&reply, result)) return false;
        next.reset();
        const std::optional<SyncListing> listing = SyncRequest::ReadListing(*reply);
        if (!listing) {
            result->outcome = Outcome::kUnusable;
            return false;
        }
        // The last page, or one that would not move on: asking again would bring it again.
        const bool last = listing->count >= listing->total || listing->newest.empty() ||
                          listing->newest <= lastSync;
        if (!last && !stop) next = listingFrom(listing->newest);
        int64 deleted = 0;
        if (!_Stored(fArchive->ApplyListing(fJournal, listing->items, listing->newest, &deleted),
                     result))
            return false;
        result->deleted += deleted;
        if (listed.total == 0) listed.total = listing->total;
        listed.done += listing->count;
        if (progress) progress(listed);
        if (last) return true;
        if (_Stopped(stop, result)) return false;
        lastSync = listing->newest;
    }
}

bool ArchiveSync::_Fetch(const std::atomic<bool>& stop, const ProgressFunction& progress,
                         Result* result, bool* stalled) {
    *stalled = false;
    JournalSyncState state;
    std::map<int64, std::string> times;
    if (!_Stored(fArchive->State(fJournal, &state), result) ||
        !_Stored(fArchive->PendingTimes(fJournal, &times), result))
        return false;
    PendingEntries pendingEntries(std::move(times));
    const auto eventsAfter = [this](const std::string& oldest) {
        auto request = std::make_unique<CommandBlockManager>();
        SyncRequest::FillEvents(request.get(), fJournal, SyncRequest::SecondBefore(oldest));
        return std::make_unique<PageExchange>(this, std::move(request));
    };
    Progress fetched{false, 0, state.pending};
    if (progress) progress(fetched);
    int64 pending = state.pending;
    result->pending = pending;
    const std::string first = pendingEntries.Oldest();
    if (first.empty()) return true;
    if (_Stopped(stop, result)) return false;
    std::unique_ptr<PageExchange> next = eventsAfter(first);
    for (;;) {
        std::unique_ptr<ResponseBlockManager> reply;
        if (!next->Take(&reply, result)) return false;
        next.reset();
        const std::optional<std::vector<SyncedEvent>> events = SyncRequest::ReadEvents(*reply);
        if (!events) {
            result->outcome = Outcome::kUnusable;
            return false;
        }
        // A page that settles nothing ends the fetching (below), so none is asked for after it.
        const bool settles = pendingEntries.Settle(*events) > 0;
        const std::string oldest = pendingEntries.Oldest();
        if (settles && !oldest.empty() && !stop) next = eventsAfter(oldest);
        int64 settled = 0;
        if (!_Stored(fArchive->StoreEntries(fJournal, *events, &settled), result)) return false;
        result->fetched += settled;
        pending -= settled;
        result->pending = pending;
        fetched.done += settled;
        if (progress) progress(fetched);
        if (settled == 0) {
            *stalled = true;
            return true;
        }
        if (_Stopped(stop, result)) return false;
        // Nothing left to ask for: whatever the store still holds pending is for the next sync.
        if (next == nullptr) return true;
    }
}
