// Any reply text must give a sync listing and a page of entries without reading outside it:
// counts are trusted only as far as the reply goes, only entry items with decimal ids and time
// texts are kept, and a listing's newest time is one of its own times. The first run writes a
// listing reply as a seed into the corpus directory, when one is given.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSeed.h"
#include "ResponseBlockManager.h"
#include "SyncRequest.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeed(*argc, *argv, "listing",
              "HTTP/1.1 200 OK\r\n\r\nsuccess\nOK\nsync_total\n2\nsync_count\n2\n"
              "sync_1_item\nL-12\nsync_1_action\ncreate\nsync_1_time\n2024-05-01 09:30:00\n"
              "sync_2_item\nL-7\nsync_2_action\ndel\nsync_2_time\n2024-05-02 08:00:00\n"
              "events_count\n1\nevents_1_itemid\n12\nevents_1_event\nA+text%21\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    ResponseBlockManager block(reply.c_str());
    if (const std::optional<SyncListing> listing = SyncRequest::ReadListing(block)) {
        if (listing->count < 0 || listing->total < 0 ||
            listing->items.size() > size_t(listing->count))
            abort();
        for (const SyncItem& item : listing->items)
            if (item.itemId < 0 || !SyncRequest::IsSyncTime(item.time) ||
                item.time > listing->newest)
                abort();
        if (!listing->newest.empty() && SyncRequest::SecondBefore(listing->newest).empty()) abort();
    }
    if (const auto events = SyncRequest::ReadEvents(block))
        for (const SyncedEvent& event : *events)
            if (event.itemId < 0) abort();
    (void)SyncRequest::SecondBefore(reply);
    return 0;
}
