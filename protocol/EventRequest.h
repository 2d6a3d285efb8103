// The exchanges about past entries: the History tab's "getevents" request for the latest
// entries and the rows its reply lists, the Event Editor's "getevents" request for one entry and
// what its reply holds for the editor, and the "editevent" requests that save the edited fields
// and delete the entry.
// Plain values and functions; any thread may use them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "EntryProperties.h"

class CommandBlockManager;
class ResponseBlockManager;

// The six date and time fields of the editor, as texts.
struct EventDate {
    std::string year;
    std::string month;
    std::string day;
    std::string hour;
    std::string minute;
    std::string second;

    bool operator==(const EventDate&) const = default;
};

// The editor's "Comments" choices, in the menu's order.
enum class CommentsChoice { kAllowed, kDisabled, kScreenedFromNonFriends, kScreenedFromEveryone };
// The editor's "Security" choices, in the menu's order; the last is its "Friend Groups" submenu.
enum class SecurityChoice { kPublic, kPrivate, kFriendsOnly, kFriendGroups };

// The entry's options as the editor's controls hold them.
struct EventOptions {
    // As typed: comma-separated.
    std::string tags;
    bool backdated = false;
    CommentsChoice comments = CommentsChoice::kAllowed;
    SecurityChoice security = SecurityChoice::kPublic;
    // With kFriendGroups, the groups' bits (group N is bit N).
    uint32 groups = 0;

    bool operator==(const EventOptions&) const = default;
};

// What the editor shows of one entry, and what a save sends.
struct EventFields {
    std::string subject;
    std::string text;
    EventDate date;
    EventOptions options;
};

// What a successful fetch's reply holds for the editor; absent parts leave its fields as they are.
struct FetchedEvent {
    // "events_1_event", decoded.
    std::optional<std::string> text;
    // "events_1_subject" as sent, read only when the reply has "events_1_eventtime".
    std::optional<std::string> subject;
    // Cut from "events_1_eventtime"; none without that key.
    std::optional<EventDate> date;
    // What the server keeps with the entry ("events_1_security", "events_1_allowmask" and the
    // "prop_N_" rows of its item id); none without "events_1_itemid".
    std::optional<EntryProperties> properties;
};

// One row of the History tab.
struct ListedEvent {
    // "events_N_event", decoded; empty when the reply lacks it.
    std::string text;
    // "events_N_itemid" as sent.
    std::string itemId;
};

class EventRequest {
public:
    // The History tab's request: the latest 50 entries, each text cut to 60 bytes.
    static void FillList(CommandBlockManager* block, const std::string& journal);
    // The rows of the reply, in its order; none when it has no "events_count" (read as
    // ReadRowCount reads counts). An entry without an item id cannot be opened and is left out.
    static std::optional<std::vector<ListedEvent>> ReadList(ResponseBlockManager& reply);

    // The journal is the user's own when empty, and is then not named.
    static void FillFetch(CommandBlockManager* block, const std::string& itemId,
                          const std::string& journal);
    static FetchedEvent ReadFetched(ResponseBlockManager& reply);
    // The second is not sent: the server keeps the entry's own. After the keys of the entry
    // come those of the options that differ from what the server holds (kept): "prop_taglist",
    // "prop_opt_backdated", "prop_opt_nocomments", "prop_opt_screening", "security" and
    // "allowmask", a property the options clear with an empty value, which removes it.
    static void FillSave(CommandBlockManager* block, const std::string& itemId,
                         const std::string& journal, const EventFields& fields,
                         const EntryProperties& kept);
    // The way the protocol deletes: the save's keys with an empty "event"; the entry's subject
    // and date go as the editor fetched them.
    static void FillDelete(CommandBlockManager* block, const std::string& itemId,
                           const std::string& journal, const EventFields& fetched);

    // How the controls show what the server keeps: the tags joined, a closed entry's comments
    // "Disabled" whatever their screening, a "usemask" entry "Friends Only" when its mask is bit
    // 0 (every friend) alone, else its friend groups (the mask without bit 0).
    static EventOptions OptionsOf(const EntryProperties& kept);
    // What the server keeps once the options are saved: a choice the user left as it was shown
    // keeps the server's values behind it. Friend groups with no group ticked are "private".
    static EntryProperties Applied(const EntryProperties& kept, const EventOptions& options);

    // "YYYY-MM-DD hh:mm:ss" cut at its fixed positions. A field whose characters do not all lie
    // within the text stays empty.
    static EventDate CutTime(const std::string& time);
};
