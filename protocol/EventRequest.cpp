#include "EventRequest.h"

#include <charconv>
#include <cstring>
#include <map>
#include <memory>

#include "CommandBlockManager.h"
#include "NumberedRows.h"
#include "RequestValues.h"
#include "ResponseBlockManager.h"

namespace {

// All or nothing: the bounds test also keeps substr from throwing when first lies past the end.
// For "2004-05", (5, 2) gives "05" and (8, 2) gives "".
std::string Cut(const std::string& text, size_t first, size_t count) {
    return first + count <= text.size() ? text.substr(first, count) : std::string();
}

}  // namespace

void EventRequest::FillList(CommandBlockManager* block, const std::string& journal) {
    block->SetValue("mode", "getevents", false);
    block->SetValue("truncate", "60", false);
    block->SetValue("selecttype", "lastn", false);
    block->SetValue("howmany", "50", false);
    block->SetValue("lineendings", "unix", false);
    SetJournalValue(block, journal);
    block->SetValue("ver", "1", false);
}

std::optional<std::vector<ListedEvent>> EventRequest::ReadList(ResponseBlockManager& reply) {
    const std::optional<int32> count = ReadRowCount(reply, "events_count");
    if (!count) return std::nullopt;
    std::vector<ListedEvent> events;
    // Rows are numbered from 1, so a count of 2 reads "events_1_..." and "events_2_...". A count
    // of 0 gives an empty list, which differs from no list.
    for (int32 i = 1; i <= *count; i++) {
        const std::string prefix = "events_" + std::to_string(i);
        const char* itemId = reply.GetValue((prefix + "_itemid").c_str(), false);
        // A gap in the numbering skips that row and does not end the list.
        if (itemId == nullptr) continue;
        std::unique_ptr<char[]> text(reply.GetValue((prefix + "_event").c_str(), true));
        events.push_back({text != nullptr ? text.get() : "", itemId});
    }
    return events;
}

void EventRequest::FillFetch(CommandBlockManager* block, const std::string& itemId,
                             const std::string& journal) {
    block->SetValue("mode", "getevents", false);
    block->SetValue("selecttype", "one", false);
    SetEncodedValue(block, "itemid", itemId);
    block->SetValue("lineendings", "unix", false);
    SetJournalValue(block, journal);
    block->SetValue("ver", "1", false);
}

FetchedEvent EventRequest::ReadFetched(ResponseBlockManager& reply) {
    FetchedEvent fetched;
    int64 itemId = 0;
    if (const char* id = reply.GetValue("events_1_itemid", false)) {
        const char* end = id + std::strlen(id);
        if (std::from_chars(id, end, itemId).ptr == end) {
            std::map<int64, EntryProperties> all = ReadEntryProperties(reply);
            fetched.properties = all[itemId];
        }
    }
    if (std::unique_ptr<char[]> text{reply.GetValue("events_1_event", true)})
        fetched.text = text.get();
    const char* time = reply.GetValue("events_1_eventtime", false);
    if (time == nullptr) return fetched;
    if (const char* subject = reply.GetValue("events_1_subject", false)) fetched.subject = subject;
    fetched.date = CutTime(time);
    return fetched;
}

void EventRequest::FillSave(CommandBlockManager* block, const std::string& itemId,
                            const std::string& journal, const EventFields& fields,
                            const EntryProperties& kept) {
    block->SetValue("mode", "editevent", false);
    SetEncodedValue(block, "itemid", itemId);
    block->SetValue("lineendings", "unix", false);
    SetEncodedValue(block, "subject", fields.subject);
    SetEncodedValue(block, "event", fields.text);
    SetJournalValue(block, journal);
    SetEncodedValue(block, "year", fields.date.year);
    SetEncodedValue(block, "mon", fields.date.month);
    SetEncodedValue(block, "day", fields.date.day);
    SetEncodedValue(block, "hour", fields.date.hour);
    SetEncodedValue(block, "min", fields.date.minute);
    block->SetValue("ver", "1", false);
    const EntryProperties wanted = Applied(kept, fields.options);
    if (wanted.tags != kept.tags) SetEncodedValue(block, "prop_taglist", JoinTags(wanted.tags));
    if (wanted.backdated != kept.backdated)
        block->SetValue("prop_opt_backdated", wanted.backdated ? "1" : "", false);
    if (wanted.noComments != kept.noComments)
        block->SetValue("prop_opt_nocomments", wanted.noComments ? "1" : "", false);
    if (wanted.screening != kept.screening)
        SetEncodedValue(block, "prop_opt_screening", wanted.screening);
    if (wanted.security != kept.security || wanted.allowMask != kept.allowMask) {
        SetEncodedValue(block, "security", wanted.security);
        if (wanted.security == "usemask")
            block->SetValue("allowmask", std::to_string(wanted.allowMask).c_str(), false);
    }
}

EventOptions EventRequest::OptionsOf(const EntryProperties& kept) {
    EventOptions options;
    options.tags = JoinTags(kept.tags);
    options.backdated = kept.backdated;
    if (kept.noComments)
        options.comments = CommentsChoice::kDisabled;
    else if (kept.screening == "F")
        options.comments = CommentsChoice::kScreenedFromNonFriends;
    else if (kept.screening == "A")
        options.comments = CommentsChoice::kScreenedFromEveryone;
    if (kept.security == "private")
        options.security = SecurityChoice::kPrivate;
    else if (kept.security == "usemask" && kept.allowMask == 1)
        options.security = SecurityChoice::kFriendsOnly;
    else if (kept.security == "usemask") {
        options.security = SecurityChoice::kFriendGroups;
        options.groups = kept.allowMask & ~uint32(1);
    }
    return options;
}

EntryProperties EventRequest::Applied(const EntryProperties& kept, const EventOptions& options) {
    EntryProperties wanted = kept;
    wanted.tags = SplitTags(options.tags);
    wanted.backdated = options.backdated;
    const EventOptions shown = OptionsOf(kept);
    if (options.comments != shown.comments) {
        wanted.noComments = options.comments == CommentsChoice::kDisabled;
        wanted.screening = options.comments == CommentsChoice::kScreenedFromNonFriends ? "F"
                           : options.comments == CommentsChoice::kScreenedFromEveryone ? "A"
                                                                                       : "";
    }
    if (options.security != shown.security || options.groups != shown.groups) {
        const bool groups =
            options.security == SecurityChoice::kFriendGroups && options.groups != 0;
        // Bit 0 of the mask is every friend.
        wanted.allowMask = options.security == SecurityChoice::kFriendsOnly ? 1
                           : groups                                         ? options.groups
                                                                            : 0;
        wanted.security = options.security == SecurityChoice::kPublic ? "public"
                          : wanted.allowMask != 0                     ? "usemask"
                                                                      : "private";
    }
    return wanted;
}

void EventRequest::FillDelete(CommandBlockManager* block, const std::string& itemId,
                              const std::string& journal, const EventFields& fetched) {
    EventFields emptied = fetched;
    emptied.text.clear();
    emptied.options = {};
    FillSave(block, itemId, journal, emptied, EntryProperties());
}

EventDate EventRequest::CutTime(const std::string& time) {
    // "2004-05-17 09:30" has 16 characters: the minute (14 + 2) just fits, the second (17 + 2)
    // does not and stays empty.
    return {Cut(time, 0, 4),  Cut(time, 5, 2),  Cut(time, 8, 2),
            Cut(time, 11, 2), Cut(time, 14, 2), Cut(time, 17, 2)};
}
