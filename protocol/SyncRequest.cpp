/*
 * Fills the two sync requests and turns their replies into plain structs that own their texts. The
 * replies' rows are numbered from 1, and a row that cannot be used is skipped without failing the
 * page; only a missing count or total does that. Every time check and calculation goes through
 * ParseTime, and every id through ParseItemId.
 */
#include "SyncRequest.h"

#include <time.h>

#include <cstring>
#include <map>
#include <memory>

#include "CommandBlockManager.h"
#include "NumberedRows.h"
#include "RequestValues.h"
#include "ResponseBlockManager.h"

namespace {

constexpr char kTimeFormat[] = "%Y-%m-%d %H:%M:%S";
constexpr size_t kTimeLength = 19;
constexpr size_t kMaxIdDigits = 18;

std::optional<time_t> ParseTime(const std::string& text) {
    if (text.size() != kTimeLength) return std::nullopt;
    // Digits and separators at their places; strptime alone would take " 1" for "01".
    for (size_t i = 0; i < kTimeLength; i++) {
        // 0 marks a digit's place; any other value is the separator that must stand there.
        const char expected = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : 0;
        if (expected != 0 ? text[i] != expected : (text[i] < '0' || text[i] > '9'))
            return std::nullopt;
    }
    struct tm parts = {};
    const char* end = strptime(text.c_str(), kTimeFormat, &parts);
    if (end == nullptr || *end != '\0') return std::nullopt;
    // timegm corrects its argument in place, so it gets a copy to compare with: 2023-02-30 comes
    // back as March 2nd, and day 2 is not 30. A second of 60 comes back as 0 and is refused the
    // same way.
    struct tm normal = parts;
    const time_t seconds = timegm(&normal);
    // A day or time out of its range (February 30th) comes back changed.
    if (normal.tm_mday != parts.tm_mday || normal.tm_mon != parts.tm_mon ||
        normal.tm_hour != parts.tm_hour || normal.tm_min != parts.tm_min ||
        normal.tm_sec != parts.tm_sec)
        return std::nullopt;
    // -1 is a real answer here, 1969-12-31 23:59:59, so it is not taken for a failure.
    return seconds;
}

// Leading digits as a count, held at the int32 range.
int32 LeadingCount(const char* text) {
    // The loop stops once the count passes the int32 range, so the int64 cannot overflow however
    // many digits follow. "5000000000" gives 2147483647, "12x" gives 12 and a text without leading
    // digits 0.
    int64 count = 0;
    for (; *text >= '0' && *text <= '9' && count <= INT32_MAX; text++)
        count = count * 10 + (*text - '0');
    return int32(count < INT32_MAX ? count : INT32_MAX);
}

// The match is exact, case included; a row with any other word is left out of the items.
std::optional<SyncItem::Action> ParseAction(const char* text) {
    if (strcmp(text, "create") == 0) return SyncItem::Action::kCreate;
    if (strcmp(text, "update") == 0) return SyncItem::Action::kUpdate;
    if (strcmp(text, "del") == 0) return SyncItem::Action::kDelete;
    return std::nullopt;
}

void SetLastSync(CommandBlockManager* block, const std::string& lastSync) {
    if (!lastSync.empty()) SetEncodedValue(block, "lastsync", lastSync);
}

}  // namespace

void SyncRequest::FillListing(CommandBlockManager* block, const std::string& journal,
                              const std::string& lastSync) {
    block->SetValue("mode", "syncitems", false);
    SetLastSync(block, lastSync);
    SetJournalValue(block, journal);
    block->SetValue("ver", "1", false);
}

std::optional<SyncListing> SyncRequest::ReadListing(ResponseBlockManager& reply) {
    const char* total = reply.GetValue("sync_total", false);
    const std::optional<int32> count = ReadRowCount(reply, "sync_count");
    if (total == nullptr || !count) return std::nullopt;
    SyncListing listing;
    listing.count = *count;
    listing.total = LeadingCount(total);
    for (int32 i = 1; i <= *count; i++) {
        const std::string prefix = "sync_" + std::to_string(i);
        const char* time = reply.GetValue((prefix + "_time").c_str(), false);
        if (time == nullptr || !IsSyncTime(time)) continue;
        // Runs before the item and action are looked at, so a page holding nothing but left-out
        // kinds still moves newest forward. Comparing as text works because a valid time has a
        // fixed width with the year first; the empty start value is below them all.
        if (time > listing.newest) listing.newest = time;
        const char* item = reply.GetValue((prefix + "_item").c_str(), false);
        const char* action = reply.GetValue((prefix + "_action").c_str(), false);
        if (item == nullptr || action == nullptr) continue;
        const std::optional<int64> itemId = EntryItemId(item);
        const std::optional<SyncItem::Action> parsed = ParseAction(action);
        if (itemId && parsed) listing.items.push_back({*itemId, *parsed, time});
    }
    return listing;
}

void SyncRequest::FillEvents(CommandBlockManager* block, const std::string& journal,
                             const std::string& lastSync) {
    block->SetValue("mode", "getevents", false);
    block->SetValue("selecttype", "syncitems", false);
    SetLastSync(block, lastSync);
    block->SetValue("lineendings", "unix", false);
    SetJournalValue(block, journal);
    block->SetValue("ver", "1", false);
}

std::optional<std::vector<SyncedEvent>> SyncRequest::ReadEvents(ResponseBlockManager& reply) {
    const std::optional<int32> count = ReadRowCount(reply, "events_count");
    if (!count) return std::nullopt;
    // Collected once for the whole reply, by item id; each row below then takes its own out of the
    // map.
    std::map<int64, EntryProperties> properties = ReadEntryProperties(reply);
    std::vector<SyncedEvent> events;
    for (int32 i = 1; i <= *count; i++) {
        const std::string prefix = "events_" + std::to_string(i);
        const char* itemText = reply.GetValue((prefix + "_itemid").c_str(), false);
        const std::optional<int64> itemId =
            itemText != nullptr ? ParseItemId(itemText) : std::nullopt;
        if (!itemId) continue;
        const char* time = reply.GetValue((prefix + "_eventtime").c_str(), false);
        const char* subject = reply.GetValue((prefix + "_subject").c_str(), false);
        // The decoded text is an array this method owns, released with delete[] at the end of each
        // turn; the event keeps its own copy.
        std::unique_ptr<char[]> text(reply.GetValue((prefix + "_event").c_str(), true));
        const char* anum = reply.GetValue((prefix + "_anum").c_str(), false);
        const char* url = reply.GetValue((prefix + "_url").c_str(), false);
        // The values follow SyncedEvent's field order. Several neighbours are texts, so a swap
        // would still compile. An id without properties gets an empty set, as the map's [] creates
        // one.
        events.push_back({*itemId, time != nullptr ? time : "", subject != nullptr ? subject : "",
                          text != nullptr ? text.get() : "", std::move(properties[*itemId]),
                          anum != nullptr ? ParseItemId(anum).value_or(0) : 0,
                          url != nullptr ? url : ""});
    }
    return events;
}

bool SyncRequest::IsSyncTime(const std::string& text) { return ParseTime(text).has_value(); }

std::optional<int64> SyncRequest::Seconds(const std::string& time) {
    const std::optional<time_t> seconds = ParseTime(time);
    if (!seconds) return std::nullopt;
    return int64(*seconds);
}

std::string SyncRequest::SecondBefore(const std::string& time) {
    const std::optional<time_t> seconds = ParseTime(time);
    if (!seconds) return "";
    // Subtracting from the seconds lets the calendar carry over days, months and years. gmtime_r
    // matches the timegm in ParseTime, so no local time zone shifts the result.
    const time_t before = *seconds - 1;
    struct tm parts;
    gmtime_r(&before, &parts);
    char text[32];
    strftime(text, sizeof(text), kTimeFormat, &parts);
    return text;
}

std::optional<int64> SyncRequest::EntryItemId(const char* item) {
    // The comparison ends at a zero byte, so "L" alone fails here and item + 2 is reached only
    // when both characters are there. "L-" passes, then fails as an empty id.
    if (strncmp(item, "L-", 2) != 0) return std::nullopt;
    return ParseItemId(item + 2);
}

std::optional<int64> SyncRequest::ParseItemId(const char* text) {
    const size_t length = strlen(text);
    // Eighteen digits give at most 999999999999999999, which fits int64, so the loop needs no
    // overflow check. Leading zeros count towards the limit; a sign or space is refused below.
    if (length == 0 || length > kMaxIdDigits) return std::nullopt;
    int64 id = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        id = id * 10 + (text[i] - '0');
    }
    return id;
}
