/*
 * Answers form-encoded journal requests from one in-memory account and returns each reply as key
 * and value pairs. Handle parses the body, takes fLock, checks the user and password and passes
 * the request to the method for its mode; those methods take no lock themselves. New change times
 * come from one rising counter, so a client can page through changes by naming the last time it
 * saw. Both sync listings read a cached index that points into the account's entries, which is why
 * Handle drops it before running any mode other than getevents and syncitems.
 */
#include "JournalService.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace {

using Pairs = JournalService::Pairs;

// The first pair with the key wins. The pointer leads into pairs and lasts only as long as they
// do; null means the key is absent, which callers tell apart from a key sent with an empty value.
const std::string* Find(const Pairs& pairs, const std::string& key) {
    for (const auto& [name, value] : pairs)
        if (name == key) return &value;
    return nullptr;
}

// The fallback stands in only for a missing key: "howmany=" yields an empty string here, not the
// default.
std::string ValueOr(const Pairs& pairs, const std::string& key, const std::string& fallback) {
    const std::string* value = Find(pairs, key);
    return value != nullptr ? *value : fallback;
}

// Callers refuse before they change the account, so a failed request leaves its entries and
// friends as they were.
Pairs Refuse(const std::string& message) { return {{"success", "FAIL"}, {"errmsg", message}}; }

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    return -1;
}

std::string FormDecode(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); i++) {
        // An escape counts only when two hex digits follow; otherwise the percent sign is kept as
        // it stands, so "100%" and "%zz" pass through unchanged. "%2B" gives 2 * 16 + 11 = 43, a
        // plus sign, which is not then turned into a space.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            result += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            result += text[i] == '+' ? ' ' : text[i];
        }
    }
    return result;
}

// Reply values travel one to a line; a raw value must not break the line pairing.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The match is exact. Callers put "public" in place of a missing key, so leaving security out is
// accepted while sending it empty is refused.
bool IsSecurity(const std::string& security) {
    return security == "public" || security == "private" || security == "usemask";
}

// What a post or an edit sets besides the text: each "prop_" key (an empty value removes the
// property) and the security with its mask. The caller has checked the security.
void ApplyProperties(const Pairs& request, JournalAccount::Entry* entry) {
    auto& properties = entry->properties;
    for (const auto& [key, value] : request) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (key.rfind("prop_", 0) != 0) continue;
        // Five is the length of "prop_": "prop_taglist" is kept as "taglist".
        const std::string name = key.substr(5);
        auto found = std::find_if(properties.begin(), properties.end(),
                                  [&](const auto& property) { return property.first == name; });
        // Changing a value in place keeps the order in which properties were first set. An empty
        // value for a property the entry lacks does nothing, and when a key is repeated the last
        // one decides.
        if (found != properties.end() && value.empty())
            properties.erase(found);
        else if (found != properties.end())
            found->second = value;
        else if (!value.empty())
            properties.emplace_back(name, value);
    }
    // Without a "security" key an edit keeps the entry's security and mask. With one, the mask is
    // always set anew, so going from "usemask" to "public" or "private" clears the old groups;
    // "usemask" without "allowmask" gives 0.
    if (const std::string* security = Find(request, "security")) {
        entry->security = *security;
        entry->allowMask =
            *security == "usemask"
                ? uint32(std::strtoul(ValueOr(request, "allowmask", "0").c_str(), nullptr, 10))
                : 0;
    }
}

// Accepts 1 to 15 lowercase ASCII letters, digits and underscores; _EditFriends applies it to
// names before adding them.
bool IsUserName(const std::string& name) {
    return !name.empty() && name.size() <= 15 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Two decimal digits of a date or time field, or empty when the text is not a number in range.
std::string TwoDigits(const std::string& text, int low, int high) {
    // Checked before atoi, which would otherwise accept signs, blanks and trailing text.
    if (text.empty() || text.size() > 2 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "";
    int value = std::atoi(text.c_str());
    if (value < low || value > high) return "";
    // The zero padding keeps stored times at a fixed width, so that comparing them as text also
    // compares them as times. For a month, "7" becomes "07" and "13" is refused.
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// "YYYY-MM-DD hh:mm:ss" from the request's date fields, or empty when one is missing or wrong.
std::string EventTime(const Pairs& request, const std::string& seconds) {
    // The request has no field for seconds, so the caller supplies them: "00" for a new entry, the
    // stored ones for an edit.
    std::string year = ValueOr(request, "year", "");
    if (year.size() != 4 ||
        !std::all_of(year.begin(), year.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "";
    std::string month = TwoDigits(ValueOr(request, "mon", ""), 1, 12);
    std::string day = TwoDigits(ValueOr(request, "day", ""), 1, 31);
    std::string hour = TwoDigits(ValueOr(request, "hour", ""), 0, 23);
    std::string minute = TwoDigits(ValueOr(request, "min", ""), 0, 59);
    if (month.empty() || day.empty() || hour.empty() || minute.empty()) return "";
    return year + "-" + month + "-" + day + " " + hour + ":" + minute + ":" + seconds;
}

// The longest prefix of at most limit bytes that does not end inside a UTF-8 character.
size_t CharacterBoundary(const std::string& text, size_t limit) {
    // The text must be longer than limit, since the byte at limit is looked at. A byte of the form
    // 10xxxxxx continues a character, so the cut moves back to that character's first byte. With
    // the bytes 61 C3 A9 and limit 2, text[2] is A9, so the cut becomes 1 and only the "a" stays.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
    return cut;
}

// "YYYY-MM-DD hh:mm:ss" as UTC seconds; none for any other text.
std::optional<int64> ParseStamp(const std::string& text) {
    struct tm parts = {};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parts);
    // strptime also takes one-digit fields, so the length test holds the text to the full
    // zero-padded form that text comparison relies on; the end test rejects anything left over.
    if (text.size() != 19 || end == nullptr || *end != '\0') return std::nullopt;
    // timegm reads the fields as UTC, whatever the machine's time zone, and so matches gmtime_r in
    // FormatStamp.
    return int64(timegm(&parts));
}

std::string FormatStamp(int64 seconds) {
    const time_t when = time_t(seconds);
    struct tm parts;
    gmtime_r(&when, &parts);
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// One change that a sync lists: an entry as it stands, or a deletion. Its time is a view into
// the account, which the index of changes below never outlives.
struct Change {
    std::string_view time;
    int32 itemId;
    // Points to a string literal, so nothing owns or frees it.
    const char* action;
    const JournalAccount::Entry* entry;  // none for a deletion
};

// The page of changes (oldest first) after lastSync: where it starts in them and how many it
// lists, at most limit and then every further one of the last listed second. *after gains how
// many changes there are after lastSync.
size_t PageOf(const std::vector<Change>& changes, const std::string& lastSync, size_t limit,
              size_t* after, size_t* start) {
    *start =
        size_t(std::partition_point(changes.begin(), changes.end(),
                                    [&](const Change& change) { return change.time <= lastSync; }) -
               changes.begin());
    *after = changes.size() - *start;
    // The search above needs the changes sorted by time, as SyncIndex::Of leaves them. An empty
    // lastSync sorts before any stamp, so the page then starts at the first change.
    size_t count = std::min(limit, *after);
    // The client goes on from the last time it was given, and the search skips everything up to
    // and including that time, so a page must not split changes of equal time. With limit 2 and
    // seconds 01, 02, 02, 03, count grows from 2 to 3 and stops there. The count > 0 test guards
    // the read at count - 1.
    while (count > 0 && count < *after &&
           changes[*start + count].time == changes[*start + count - 1].time)
        count++;
    return count;
}

}  // namespace

// The changes a sync lists of each journal, with deletions or without, oldest first, kept until
// the account changes: a page is then a binary search, not a pass over the whole journal, which
// made the test server the bottleneck of a first sync of a large journal.
struct JournalService::SyncIndex {
    // Keyed by journal name and whether deletions are included. The map keeps its elements in
    // place, so adding one listing leaves references to the others valid.
    std::map<std::pair<std::string, bool>, std::vector<Change>> changes;

    const std::vector<Change>& Of(const JournalAccount& account, const std::string& journal,
                                  bool withDeletions) {
        // The empty list goes in first; if the key was already there, the list was built earlier
        // and is returned as it is, even when it has no changes.
        auto [found, made] = changes.try_emplace({journal, withDeletions});
        std::vector<Change>& listed = found->second;
        if (!made) return listed;
        // Entries are taken by reference because the list keeps their addresses and views of their
        // times; a copy would leave both dangling. Equal create and sync times mark an entry as
        // unchanged since it was made.
        for (const JournalAccount::Entry& entry : account.entries)
            if (entry.journal == journal)
                listed.push_back({entry.syncTime, entry.itemId,
                                  entry.syncTime == entry.createTime ? "create" : "update",
                                  &entry});
        // Deletions carry no entry, so a caller that reads Change::entry must ask for the list
        // without them.
        if (withDeletions)
            for (const JournalAccount::Deletion& deletion : account.deletions)
                if (deletion.journal == journal)
                    listed.push_back({deletion.time, deletion.itemId, "del", nullptr});
        // The fixed-width times sort correctly as text. The item id settles equal times, so the
        // order comes out the same each time the list is rebuilt.
        std::sort(listed.begin(), listed.end(), [](const Change& a, const Change& b) {
            return a.time != b.time ? a.time < b.time : a.itemId < b.itemId;
        });
        return listed;
    }
};

// Defined here because destroying the owned SyncIndex needs its complete type.
JournalService::~JournalService() = default;

JournalService::JournalService(JournalAccount account) : fAccount(std::move(account)) {
    for (JournalAccount::Entry& entry : fAccount.entries) {
        // The creation time must be filled before the sync time, which copies it. An entry with
        // only an event time ends up with all three equal and is therefore listed as "create".
        if (entry.createTime.empty()) entry.createTime = entry.eventTime;
        if (entry.syncTime.empty()) entry.syncTime = entry.createTime;
        // Raises the counter to the latest time already in the account, so that new changes sort
        // after loaded ones; a time that can't be read counts as 0.
        fLastStamp = std::max(fLastStamp, ParseStamp(entry.syncTime).value_or(0));
    }
    // Deletions count as well: a new change stamped no later than a loaded deletion would be
    // passed over by a client that had already synced past that deletion.
    for (const JournalAccount::Deletion& deletion : fAccount.deletions)
        fLastStamp = std::max(fLastStamp, ParseStamp(deletion.time).value_or(0));
}

void JournalService::SetPageLimit(size_t limit) {
    std::lock_guard lock(fLock);
    // With a limit of 0 each page would be empty and a sync would never advance.
    fPageLimit = std::max<size_t>(limit, 1);
}

std::string JournalService::_Stamp() {
    // Each stamp is at least one second after the last, even when changes come faster or the clock
    // steps back: with the last at 105 and the clock at 100, the next two are 106 and 107. The
    // stamp may run ahead of the clock for a while. Callers must hold fLock, as fLastStamp changes
    // here.
    fLastStamp = std::max(int64(time(nullptr)), fLastStamp + 1);
    return FormatStamp(fLastStamp);
}

JournalAccount JournalService::Account() const {
    std::lock_guard lock(fLock);
    // The copy is complete before the lock is released, so the caller gets a consistent snapshot
    // that later requests don't touch.
    return fAccount;
}

void JournalService::SetCheckInterval(int32 seconds) {
    std::lock_guard lock(fLock);
    fCheckInterval = seconds;
}

void JournalService::SetFriendGroups(std::vector<JournalAccount::FriendGroup> groups) {
    std::lock_guard lock(fLock);
    // Replaces the whole list. The sync index can stay, since it refers only to entries and
    // deletions.
    fAccount.friendGroups = std::move(groups);
}

bool JournalService::PostAsFriend(const std::string& friendName) {
    std::lock_guard lock(fLock);
    if (std::find(fAccount.friends.begin(), fAccount.friends.end(), friendName) ==
        fAccount.friends.end())
        return false;
    // No entry is made; only the time that _CheckFriends reports moves on. As stamps always rise,
    // a client holding the previous time sees the new one as later.
    fFriendsUpdate = _Stamp();
    return true;
}

// A first ask (no "lastupdate") only learns where the friends stand; "new" is 1 only for posts
// after the time the client names.
Pairs JournalService::_CheckFriends(const Pairs& request) {
    const std::string known = ValueOr(request, "lastupdate", "");
    // Both times have the same fixed form, so comparing text is enough. The reply carries the
    // current time, and a client that sends it back next gets "new" as 0 until another friend
    // posts.
    const bool fresh = !known.empty() && known < fFriendsUpdate;
    return {{"success", "OK"},
            {"lastupdate", fFriendsUpdate},
            {"new", fresh ? "1" : "0"},
            {"interval", std::to_string(fCheckInterval)}};
}

Pairs JournalService::ParseForm(const std::string& body) {
    Pairs pairs;
    size_t position = 0;
    // The end is included so that an empty body or a trailing "&" yields one empty item, which is
    // skipped. At the last item, end is body.size() and position moves one past it, which ends the
    // loop.
    while (position <= body.size()) {
        size_t end = body.find('&', position);
        if (end == std::string::npos) end = body.size();
        std::string item = body.substr(position, end - position);
        if (!item.empty()) {
            // Splitting comes before decoding, so an encoded "&" or "=" stays part of its name or
            // value. Only the first "=" separates: "a=b=c" gives the value "b=c", and a bare "a"
            // gets an empty value.
            size_t equals = item.find('=');
            if (equals == std::string::npos)
                pairs.emplace_back(FormDecode(item), "");
            else
                pairs.emplace_back(FormDecode(item.substr(0, equals)),
                                   FormDecode(item.substr(equals + 1)));
        }
        position = end + 1;
    }
    return pairs;
}

std::string JournalService::FormEncode(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string result;
    // The bytes must be unsigned: a negative char shifted right would index outside kDigits. The
    // two UTF-8 bytes of an accented e become "%C3%A9", and a line feed becomes "%0A".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.') {
            result += char(c);
        } else if (c == ' ') {
            result += '+';
        } else {
            result += '%';
            result += kDigits[c >> 4];
            result += kDigits[c & 0x0F];
        }
    }
    return result;
}

Pairs JournalService::Handle(const std::string& body) {
    const Pairs request = ParseForm(body);
    // Held until the reply is built, so the pointers that the mode methods take into the account
    // stay valid throughout. Parsing needs no lock, as it uses only the request.
    std::lock_guard lock(fLock);
    const std::string* user = Find(request, "user");
    if (user == nullptr || *user != fAccount.user) return Refuse("Invalid username");
    const std::string* password = Find(request, "password");
    if (password == nullptr || *password != fAccount.password) return Refuse("Invalid password");

    // The index is dropped before the mode runs because adding or erasing entries can move them in
    // memory and leave its pointers and views dangling. A new mode that only reads may join the
    // exceptions below; one that changes entries or deletions must not.
    const std::string mode = ValueOr(request, "mode", "");
    // Only reading requests leave the changes as they were.
    if (mode != "getevents" && mode != "syncitems") fSyncIndex.reset();
    if (mode == "login") return _Login(request);
    if (mode == "postevent") return _PostEvent(request);
    if (mode == "editevent") return _EditEvent(request);
    if (mode == "getevents") return _GetEvents(request);
    if (mode == "syncitems") return _SyncItems(request);
    if (mode == "getfriends") return _GetFriends();
    if (mode == "friendof") return _FriendOf();
    if (mode == "editfriends") return _EditFriends(request);
    if (mode == "checkfriends") return _CheckFriends(request);
    return Refuse("Unknown mode: " + mode);
}

Pairs JournalService::_Login(const Pairs& request) {
    Pairs reply{{"success", "OK"}, {"name", OneLine(fAccount.name)}};
    // The value is the highest mood id the client already has, and only higher ones are sent,
    // numbered from 1. With "getmoods=10" and moods 5, 11 and 12, the reply has mood_1_id 11,
    // mood_2_id 12 and mood_count 2.
    if (const std::string* known = Find(request, "getmoods")) {
        int32 highest = std::atoi(known->c_str());
        int32 count = 0;
        for (const JournalAccount::Mood& mood : fAccount.moods) {
            if (mood.id <= highest) continue;
            count++;
            std::string prefix = "mood_" + std::to_string(count);
            reply.emplace_back(prefix + "_id", std::to_string(mood.id));
            reply.emplace_back(prefix + "_name", OneLine(mood.name));
        }
        reply.emplace_back("mood_count", std::to_string(count));
    }
    reply.emplace_back("access_count", std::to_string(fAccount.journals.size()));
    for (size_t i = 0; i < fAccount.journals.size(); i++)
        reply.emplace_back("access_" + std::to_string(i + 1), OneLine(fAccount.journals[i]));
    // Only the key's presence matters here and for "getfriendgroups"; the value is ignored.
    if (Find(request, "getpickws") != nullptr) {
        reply.emplace_back("pickw_count", std::to_string(fAccount.pictureKeywords.size()));
        for (size_t i = 0; i < fAccount.pictureKeywords.size(); i++)
            reply.emplace_back("pickw_" + std::to_string(i + 1),
                               OneLine(fAccount.pictureKeywords[i]));
    }
    if (Find(request, "getfriendgroups") != nullptr) _AddFriendGroups(&reply);
    return reply;
}

// Numbered by the group, so numbers may be missing; "frgrp_maxnum" is the highest.
void JournalService::_AddFriendGroups(Pairs* reply) const {
    // Stays 0 when there are no groups; with groups 3 and 7 the reply gives 7, though only two are
    // listed.
    int32 highest = 0;
    for (const JournalAccount::FriendGroup& group : fAccount.friendGroups) {
        const std::string prefix = "frgrp_" + std::to_string(group.number);
        reply->emplace_back(prefix + "_name", OneLine(group.name));
        reply->emplace_back(prefix + "_sortorder", std::to_string(group.sortOrder));
        highest = std::max(highest, group.number);
    }
    reply->emplace_back("frgrp_maxnum", std::to_string(highest));
}

Pairs JournalService::_PostEvent(const Pairs& request) {
    const std::string* event = Find(request, "event");
    if (event == nullptr) return Refuse("Missing event text");
    std::string eventTime = EventTime(request, "00");
    if (eventTime.empty()) return Refuse("Invalid date or time");
    std::string journal = ValueOr(request, "usejournal", "");
    if (!_MayUse(journal)) return Refuse("You do not have access to that journal");
    if (!IsSecurity(ValueOr(request, "security", "public"))) return Refuse("Invalid security");
    // Taken after all checks, so a refused post uses up neither a stamp nor an item id. One stamp
    // serves as both creation and sync time, which makes the sync list the entry as "create".
    const std::string stamp = _Stamp();
    JournalAccount::Entry entry{fAccount.nextItemId++,
                                journal,
                                eventTime,
                                ValueOr(request, "subject", ""),
                                *event,
                                stamp,
                                stamp};
    // Any number below 256 that differs from entry to entry, the same on every run.
    entry.anum = (entry.itemId * 97 + 13) % 256;
    // Must come before push_back, which stores a copy of the entry.
    ApplyProperties(request, &entry);
    fAccount.entries.push_back(entry);
    return {{"success", "OK"},
            {"itemid", std::to_string(entry.itemId)},
            {"anum", std::to_string(entry.anum)},
            {"url", EntryUrl(entry)}};
}

std::string JournalService::EntryUrl(const JournalAccount::Entry& entry) const {
    const std::string& owner = entry.journal.empty() ? fAccount.user : entry.journal;
    // Widened to int64 first, because the product no longer fits an int32 from item id 8388608 on.
    // Item 3 posted here has anum (3 * 97 + 13) % 256 = 48, so its page is 3 * 256 + 48 = 816.
    return fSiteAddress + "/users/" + owner + "/" +
           std::to_string(int64(entry.itemId) * 256 + entry.anum) + ".html";
}

Pairs JournalService::_EditEvent(const Pairs& request) {
    const std::string itemId = ValueOr(request, "itemid", "");
    const std::string journal = ValueOr(request, "usejournal", "");
    auto found = std::find_if(
        fAccount.entries.begin(), fAccount.entries.end(), [&](const JournalAccount::Entry& entry) {
            // Ids are compared as text, so "007" or an empty id matches nothing, and the journal
            // must match as well.
            return std::to_string(entry.itemId) == itemId && entry.journal == journal;
        });
    if (found == fAccount.entries.end()) return Refuse("No such entry");
    // An entry saved with an empty text is deleted, whatever its date, as live servers do.
    const std::string* event = Find(request, "event");
    if (event != nullptr && event->empty()) {
        // Recorded before the erase, after which found is no longer valid. The new stamp puts the
        // deletion after every change a client may already have seen.
        fAccount.deletions.push_back({found->itemId, journal, _Stamp()});
        fAccount.entries.erase(found);
        return {{"success", "OK"}, {"itemid", itemId}};
    }
    // Keeps the stored seconds: characters 17 and 18 of "2015-01-01 09:30:45" are "45". The date
    // fields are required even when only the text or the properties change.
    std::string eventTime = EventTime(request, found->eventTime.substr(17, 2));
    if (eventTime.empty()) return Refuse("Invalid date or time");
    if (!IsSecurity(ValueOr(request, "security", "public"))) return Refuse("Invalid security");
    // Nothing in the entry is touched until every check has passed. From here on, a subject or
    // event key missing from the request leaves the old value in place.
    found->eventTime = eventTime;
    ApplyProperties(request, &*found);
    if (const std::string* subject = Find(request, "subject")) found->subject = *subject;
    if (event != nullptr) found->event = *event;
    // The later stamp moves the entry to the end of the sync order, where clients that already
    // have it will find it again.
    found->syncTime = _Stamp();
    return {{"success", "OK"}, {"itemid", itemId}};
}

// An empty name is the user's own journal and is always allowed.
bool JournalService::_MayUse(const std::string& journal) const {
    return journal.empty() || std::find(fAccount.journals.begin(), fAccount.journals.end(),
                                        journal) != fAccount.journals.end();
}

Pairs JournalService::_GetEvents(const Pairs& request) {
    const std::string selectType = ValueOr(request, "selecttype", "");
    const std::string journal = ValueOr(request, "usejournal", "");
    if (!_MayUse(journal)) return Refuse("You do not have access to that journal");
    std::vector<const JournalAccount::Entry*> chosen;
    // Zero means texts are sent whole; only "lastn" can set a limit.
    size_t truncate = 0;
    if (selectType == "lastn") {
        for (const JournalAccount::Entry& entry : fAccount.entries)
            if (entry.journal == journal) chosen.push_back(&entry);
        // Newest first; entries of the same minute in the order they were made, newest first.
        std::stable_sort(chosen.begin(), chosen.end(), [](const auto* a, const auto* b) {
            return a->eventTime != b->eventTime ? a->eventTime > b->eventTime
                                                : a->itemId > b->itemId;
        });
        long howMany = std::atol(ValueOr(request, "howmany", "20").c_str());
        // Clamped while still signed, as a negative number turned into size_t would be huge: -5
        // gives 0, 200 gives 50, a missing key 20, and text that isn't a number 0.
        howMany = std::clamp(howMany, 0L, 50L);
        if (chosen.size() > size_t(howMany)) chosen.resize(size_t(howMany));
        long limit = std::atol(ValueOr(request, "truncate", "0").c_str());
        truncate = limit > 0 ? size_t(limit) : 0;
    } else if (selectType == "one") {
        const std::string itemId = ValueOr(request, "itemid", "");
        for (const JournalAccount::Entry& entry : fAccount.entries)
            if (entry.journal == journal && std::to_string(entry.itemId) == itemId)
                chosen.push_back(&entry);
        if (chosen.empty()) return Refuse("No such entry");
    } else if (selectType == "syncitems") {
        const std::string lastSync = ValueOr(request, "lastsync", "");
        // An empty value asks for everything from the start. Any other must be a full stamp,
        // because PageOf compares it as text.
        if (!lastSync.empty() && !ParseStamp(lastSync)) return Refuse("Invalid lastsync");
        // Asked for without deletions, so each change has an entry to point to.
        const std::vector<Change>& changes = _SyncIndex().Of(fAccount, journal, false);
        size_t after = 0, start = 0;
        const size_t count = PageOf(changes, lastSync, fPageLimit, &after, &start);
        for (size_t i = start; i < start + count; i++) chosen.push_back(changes[i].entry);
    } else {
        return Refuse("Unknown selecttype: " + selectType);
    }
    Pairs reply{{"success", "OK"}, {"events_count", std::to_string(chosen.size())}};
    // Properties of all chosen entries are gathered apart, since they are numbered across the
    // whole reply and follow the events.
    Pairs properties;
    for (size_t i = 0; i < chosen.size(); i++) {
        const JournalAccount::Entry& entry = *chosen[i];
        std::string prefix = "events_" + std::to_string(i + 1);
        std::string text = entry.event;
        // The size test also meets CharacterBoundary's need for a text longer than the limit.
        if (truncate > 0 && text.size() > truncate) text.resize(CharacterBoundary(text, truncate));
        reply.emplace_back(prefix + "_itemid", std::to_string(entry.itemId));
        reply.emplace_back(prefix + "_eventtime", entry.eventTime);
        // Encoded rather than flattened by OneLine, so line breaks in the text survive.
        reply.emplace_back(prefix + "_event", FormEncode(text));
        if (!entry.subject.empty()) reply.emplace_back(prefix + "_subject", OneLine(entry.subject));
        reply.emplace_back(prefix + "_anum", std::to_string(entry.anum));
        reply.emplace_back(prefix + "_url", EntryUrl(entry));
        // Live servers name the security only when it is not public.
        if (entry.security != "public") reply.emplace_back(prefix + "_security", entry.security);
        if (entry.security == "usemask")
            reply.emplace_back(prefix + "_allowmask", std::to_string(entry.allowMask));
        for (const auto& [name, value] : entry.properties) {
            // Each property adds three pairs, so a third of the size is the number gathered so
            // far: with 6 pairs held, the next is prop_3.
            const std::string property = "prop_" + std::to_string(properties.size() / 3 + 1);
            properties.emplace_back(property + "_itemid", std::to_string(entry.itemId));
            properties.emplace_back(property + "_name", name);
            properties.emplace_back(property + "_value", OneLine(value));
        }
    }
    reply.emplace_back("prop_count", std::to_string(properties.size() / 3));
    reply.insert(reply.end(), properties.begin(), properties.end());
    return reply;
}

// The journal's changes after "lastsync", oldest first, a page at a time: each entry once, as
// "create" while it is as it was made and "update" once changed, and each deletion as "del".
JournalService::SyncIndex& JournalService::_SyncIndex() {
    // Made on first use after Handle has dropped it; the lists inside are built one by one as Of
    // is asked for them.
    if (fSyncIndex == nullptr) fSyncIndex = std::make_unique<SyncIndex>();
    return *fSyncIndex;
}

Pairs JournalService::_SyncItems(const Pairs& request) {
    const std::string journal = ValueOr(request, "usejournal", "");
    if (!_MayUse(journal)) return Refuse("You do not have access to that journal");
    const std::string lastSync = ValueOr(request, "lastsync", "");
    if (!lastSync.empty() && !ParseStamp(lastSync)) return Refuse("Invalid lastsync");
    const std::vector<Change>& all = _SyncIndex().Of(fAccount, journal, true);
    size_t after = 0, start = 0;
    const size_t count = PageOf(all, lastSync, fPageLimit, &after, &start);
    // When nothing is new, start equals the size and this points one past the end, which is never
    // read because count is 0.
    const Change* changes = all.data() + start;
    // The total covers everything after lastsync, the count just this page. A client that sees a
    // larger total asks again with the last time listed: 250 changes at distinct times and a limit
    // of 100 give totals of 250, 150 and 50.
    Pairs reply{{"success", "OK"},
                {"sync_total", std::to_string(after)},
                {"sync_count", std::to_string(count)}};
    for (size_t i = 0; i < count; i++) {
        const std::string prefix = "sync_" + std::to_string(i + 1);
        reply.emplace_back(prefix + "_item", "L-" + std::to_string(changes[i].itemId));
        reply.emplace_back(prefix + "_action", changes[i].action);
        reply.emplace_back(prefix + "_time", std::string(changes[i].time));
    }
    return reply;
}

void JournalService::SetSiteAddress(std::string address) {
    std::lock_guard lock(fLock);
    // EntryUrl puts this directly before "/users/", so the address should not end in a slash.
    fSiteAddress = std::move(address);
}

Pairs JournalService::_GetFriends() {
    Pairs reply{{"success", "OK"}, {"friend_count", std::to_string(fAccount.friends.size())}};
    for (size_t i = 0; i < fAccount.friends.size(); i++) {
        std::string prefix = "friend_" + std::to_string(i + 1);
        reply.emplace_back(prefix + "_user", fAccount.friends[i]);
        // The account keeps no display names for friends, so the user name serves as both.
        reply.emplace_back(prefix + "_name", fAccount.friends[i]);
    }
    return reply;
}

Pairs JournalService::_FriendOf() {
    Pairs reply{{"success", "OK"}, {"friendof_count", std::to_string(fAccount.friendOf.size())}};
    for (size_t i = 0; i < fAccount.friendOf.size(); i++)
        reply.emplace_back("friendof_" + std::to_string(i + 1) + "_user", fAccount.friendOf[i]);
    return reply;
}

Pairs JournalService::_EditFriends(const Pairs& request) {
    static const std::string kAdd = "editfriend_add_", kDelete = "editfriend_delete_";
    std::vector<std::string> added, deleted;
    // Names are gathered before the list is touched, so one invalid name refuses the whole request
    // with nothing half done.
    for (const auto& [key, value] : request) {
        // The part between prefix and suffix is not read; the name to add is the value.
        if (key.starts_with(kAdd) && key.ends_with("_user")) {
            if (!IsUserName(value)) return Refuse("Invalid username: " + value);
            added.push_back(value);
        } else if (key.starts_with(kDelete) && value == "1") {
            // Here the name is in the key: "editfriend_delete_bob" with the value 1 removes "bob",
            // and other values are ignored.
            deleted.push_back(key.substr(kDelete.size()));
        }
    }
    // Deletions go first, so a name both deleted and added ends up on the list, at its end. Names
    // not on the list are passed over, and friendOf is left alone.
    for (const std::string& name : deleted) std::erase(fAccount.friends, name);
    for (const std::string& name : added)
        if (std::find(fAccount.friends.begin(), fAccount.friends.end(), name) ==
            fAccount.friends.end())
            fAccount.friends.push_back(name);
    return {{"success", "OK"}};
}
