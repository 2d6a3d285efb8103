// What the server keeps with an entry besides its subject, text and date: its tags, options,
// mood, music, picture keyword and who may read it, as a "getevents" reply gives them, and the
// tag list's text form. Plain values and functions; any thread may use them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "SupportDefs.h"

class CommandBlockManager;
class ResponseBlockManager;

struct EntryProperties {
    // "taglist", in its order.
    std::vector<std::string> tags;
    // "opt_backdated" "1": kept off friends' pages, with the date it was given.
    bool backdated = false;
    // "opt_nocomments" "1".
    bool noComments = false;
    // "opt_screening": "" (nobody's comments screened), "F" (non-friends'), "A" (everyone's), or
    // whatever else the server sent.
    std::string screening;
    // "current_mood", "current_moodid", "current_music", "picture_keyword".
    std::string mood;
    std::string moodId;
    std::string music;
    std::string picture;
    // "public", "private" or "usemask"; with "usemask" the friend groups' bits (bit 0: all
    // friends) in allowMask.
    std::string security = "public";
    uint32 allowMask = 0;

    bool operator==(const EntryProperties&) const = default;
};

// The tags of a comma-separated text: blanks around each tag trimmed, empty tags dropped, the
// rest in their order.
std::vector<std::string> SplitTags(std::string_view text);
// The tags as one text, separated by ", ".
std::string JoinTags(const std::vector<std::string>& tags);

// The properties of every entry a "getevents" reply lists, by item id: the rows' "events_N_"
// "itemid", "security" and "allowmask", and "prop_N_itemid", "prop_N_name" and "prop_N_value"
// up to "prop_count". An entry the reply lists without properties gets the defaults; properties
// of an item the reply does not list are kept too. Values are the reply's own texts; names this
// type does not hold are skipped. Read in one pass over the pairs.
std::map<int64, EntryProperties> ReadEntryProperties(ResponseBlockManager& reply);

// The properties a "postevent" or "editevent" request sets: its "prop_" keys of the names this
// type holds, decoded, and "security" and "allowmask"; the defaults for the keys it lacks.
EntryProperties RequestedProperties(CommandBlockManager& request);
