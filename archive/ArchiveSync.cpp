#include "ArchiveSync.h"

#include <time.h>

#include <memory>

#include "CommandBlockManager.h"
#include "CommandSender.h"
#include "JournalArchive.h"
#include "ReplyVerdict.h"
#include "ResponseBlockManager.h"
#include "SyncRequest.h"

namespace {

// How often a fetch may bring nothing that is pending before the sync gives up: the first time
// the journal is listed again, since an entry may have changed once more after it was listed.
constexpr int kStallsAllowed = 2;

}  // namespace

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
    std::string lastSync = state.lastSync;
    Progress listed;
    for (;;) {
        if (stop) {
            result->outcome = Outcome::kStopped;
            return false;
        }
        CommandBlockManager request;
        SyncRequest::FillListing(&request, fJournal, lastSync);
        std::unique_ptr<ResponseBlockManager> reply;
        if (!_Exchange(&request, &reply, result)) return false;
        const std::optional<SyncListing> listing = SyncRequest::ReadListing(*reply);
        if (!listing) {
            result->outcome = Outcome::kUnusable;
            return false;
        }
        int64 deleted = 0;
        if (!_Stored(fArchive->ApplyListing(fJournal, listing->items, listing->newest, &deleted),
                     result))
            return false;
        result->deleted += deleted;
        if (listed.total == 0) listed.total = listing->total;
        listed.done += listing->count;
        if (progress) progress(listed);
        // The last page, or one that would not move on: asking again would bring it again.
        if (listing->count >= listing->total || listing->newest.empty() ||
            listing->newest <= lastSync)
            return true;
        lastSync = listing->newest;
    }
}

bool ArchiveSync::_Fetch(const std::atomic<bool>& stop, const ProgressFunction& progress,
                         Result* result, bool* stalled) {
    *stalled = false;
    JournalSyncState state;
    if (!_Stored(fArchive->State(fJournal, &state), result)) return false;
    Progress fetched{false, 0, state.pending};
    if (progress) progress(fetched);
    for (int64 pending = state.pending; pending > 0;) {
        if (stop) {
            result->outcome = Outcome::kStopped;
            result->pending = pending;
            return false;
        }
        std::string oldest;
        if (!_Stored(fArchive->OldestPending(fJournal, &oldest), result)) return false;
        CommandBlockManager request;
        SyncRequest::FillEvents(&request, fJournal, SyncRequest::SecondBefore(oldest));
        std::unique_ptr<ResponseBlockManager> reply;
        if (!_Exchange(&request, &reply, result)) {
            result->pending = pending;
            return false;
        }
        const std::optional<std::vector<SyncedEvent>> events = SyncRequest::ReadEvents(*reply);
        if (!events) {
            result->outcome = Outcome::kUnusable;
            result->pending = pending;
            return false;
        }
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
    }
    return true;
}
