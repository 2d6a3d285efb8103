/*
 * Rebuilds an archive entry from the request that was sent, taking from the reply only what the
 * server assigned. The item id is settled first, as without it no entry is made.
 */
#include "PostedArchiveEntry.h"

#include <memory>
#include <string>

#include "CommandBlockManager.h"
#include "EntryProperties.h"
#include "ResponseBlockManager.h"

namespace {

// The array GetValue returns here is owned by this function and freed once its text is copied; a
// null reads as empty text.
std::string Decoded(CommandBlockManager& request, const char* key) {
    const std::unique_ptr<char[]> value(request.GetValue(key, true));
    return value != nullptr ? value.get() : "";
}

// The server keeps the minute it was given, at its first second, as "getevents" shows it.
std::string EventTime(CommandBlockManager& request) {
    // Year 2024, mon 03, day 09, hour 07 and min 05 give "2024-03-09 07:05:00"; the padding is
    // already in the request's values.
    return Decoded(request, "year") + "-" + Decoded(request, "mon") + "-" +
           Decoded(request, "day") + " " + Decoded(request, "hour") + ":" +
           Decoded(request, "min") + ":00";
}

}  // namespace

std::optional<SyncedEvent> PostedArchiveEntry(CommandBlockManager& request,
                                              ResponseBlockManager& reply) {
    const char* itemText = reply.GetValue("itemid", false);
    const std::optional<int64> itemId =
        itemText != nullptr ? SyncRequest::ParseItemId(itemText) : std::nullopt;
    if (!itemId) return std::nullopt;
    const char* anum = reply.GetValue("anum", false);
    const char* url = reply.GetValue("url", false);
    // A missing or unreadable anum is kept as 0 and a missing url as empty text; neither stops the
    // entry.
    return SyncedEvent{*itemId,
                       EventTime(request),
                       Decoded(request, "subject"),
                       Decoded(request, "event"),
                       RequestedProperties(request),
                       anum != nullptr ? SyncRequest::ParseItemId(anum).value_or(0) : 0,
                       url != nullptr ? url : ""};
}
