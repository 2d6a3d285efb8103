// The exchanges of a journal's sync: "syncitems", which lists what changed after a time, a page
// at a time, and "getevents" with "selecttype" "syncitems", which brings the entries changed
// after a time, a page at a time, with their whole texts. The requests, what the replies hold,
// and the server's time texts. Plain values and functions; any thread may use them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "EntryProperties.h"
#include "SupportDefs.h"

class CommandBlockManager;
class ResponseBlockManager;

// One change a listing names. Only entries ("L-" items) are kept.
struct SyncItem {
    enum class Action { kCreate, kUpdate, kDelete };

    int64 itemId;
    Action action;
    // When the server made the change: "YYYY-MM-DD hh:mm:ss".
    std::string time;

    bool operator==(const SyncItem&) const = default;
};

// One page of a listing.
struct SyncListing {
    // "sync_count" and "sync_total": the items of this page and of all pages still to come,
    // this one included.
    int32 count = 0;
    int32 total = 0;
    // The page's entries in its order; an item of another kind, an unknown action or a time
    // that is not a time text is left out.
    std::vector<SyncItem> items;
    // The newest time of the page among all its items, left-out ones too; empty when none has
    // a time text. The next page is asked for from here.
    std::string newest;
};

// One entry as a sync brings it.
struct SyncedEvent {
    int64 itemId;
    // "events_N_eventtime" as sent; "events_N_subject" as sent, empty when absent;
    // "events_N_event" decoded.
    std::string eventTime;
    std::string subject;
    std::string text;
    // The rows' security and "prop_N_" pairs; "events_N_anum" (a decimal number, else 0) and
    // "events_N_url" as sent, empty when absent.
    EntryProperties properties = {};
    int64 anum = 0;
    std::string url = {};

    bool operator==(const SyncedEvent&) const = default;
};

class SyncRequest {
public:
    // Requests name the journal only when it is not the user's own (empty) and carry "lastsync"
    // only when it is not empty.
    static void FillListing(CommandBlockManager* block, const std::string& journal,
                            const std::string& lastSync);
    // None when the reply lacks "sync_count" or "sync_total". Counts are read as their leading
    // digits; "sync_count" is trusted only as far as the reply has pairs.
    static std::optional<SyncListing> ReadListing(ResponseBlockManager& reply);

    static void FillEvents(CommandBlockManager* block, const std::string& journal,
                           const std::string& lastSync);
    // The entries in the reply's order; none without "events_count". An entry whose item id is
    // not a number is left out.
    static std::optional<std::vector<SyncedEvent>> ReadEvents(ResponseBlockManager& reply);

    // Whether text is a time text, "YYYY-MM-DD hh:mm:ss" of a real date and time.
    static bool IsSyncTime(const std::string& text);
    // A time text as seconds since 1970-01-01 00:00:00 (negative before); none for other text.
    static std::optional<int64> Seconds(const std::string& time);
    // The time text one second before a time text ("2024-01-01 00:00:00" gives
    // "2023-12-31 23:59:59"); empty for any other text.
    static std::string SecondBefore(const std::string& time);
    // "L-123" as 123; none for another kind, or an id that is not a decimal number below 10^18.
    static std::optional<int64> EntryItemId(const char* item);
    // A decimal item id below 10^18, as "events_N_itemid" sends it; none otherwise.
    static std::optional<int64> ParseItemId(const char* text);
};
