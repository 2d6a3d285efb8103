// The flat protocol of the journal server over one in-memory account: a form-encoded request
// body in, the reply's key/value pairs out. Every request names its "mode" and carries "user"
// and "password". Any thread may call it; one mutex guards the account.
//
// Every change of an entry (made, edited, deleted) is stamped with the server's clock, which
// never gives the same second twice: a stamp is the current UTC second or one after the last
// stamp, whichever is later. So a sync that asks for what changed after the newest stamp it has
// seen misses nothing that changes later.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "JournalAccount.h"

class JournalService {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // The most items one "syncitems" or "getevents" "syncitems" reply lists unless told.
    static constexpr size_t kDefaultPageLimit = 100;
    // The least number of seconds a "checkfriends" reply asks the client to wait.
    static constexpr int32 kDefaultCheckInterval = 90;
    // The "lastupdate" of a friends list nobody on it has written to yet.
    static constexpr char kNoFriendsUpdate[] = "1970-01-01 00:00:00";

    explicit JournalService(JournalAccount account);
    ~JournalService();

    // Answers one request body. A refusal is "success" "FAIL" with an "errmsg".
    Pairs Handle(const std::string& body);
    // A copy of the account as the requests so far have left it.
    JournalAccount Account() const;
    // The address of the entry's page on the journal's site, as replies name it.
    std::string EntryUrl(const JournalAccount::Entry& entry) const;
    // How many items a sync reply lists at most; a reply never ends inside one second, so it
    // may list more when stamps repeat (entries loaded with equal times).
    void SetPageLimit(size_t limit);
    // The "interval" every "checkfriends" reply gives, in seconds (kDefaultCheckInterval).
    void SetCheckInterval(int32 seconds);
    // A friend wrote a new entry now: the next "checkfriends" that names an older "lastupdate"
    // answers "new" 1. False, and nothing changes, for a name not on the friends list.
    bool PostAsFriend(const std::string& friendName);
    // The friend groups the next log-ons list.
    void SetFriendGroups(std::vector<JournalAccount::FriendGroup> groups);
    // Where entries' pages are said to be, the start of each "url" ("http://localhost").
    void SetSiteAddress(std::string address);

    // The pairs of a form body, keys and values decoded ("+" and "%XX").
    static Pairs ParseForm(const std::string& body);
    // A value encoded as form data, as the server sends entry texts.
    static std::string FormEncode(const std::string& text);

private:
    Pairs _Login(const Pairs& request);
    void _AddFriendGroups(Pairs* reply) const;
    Pairs _PostEvent(const Pairs& request);
    Pairs _EditEvent(const Pairs& request);
    Pairs _GetEvents(const Pairs& request);
    Pairs _SyncItems(const Pairs& request);
    // The changes syncs list, indexed once after each change of the account.
    struct SyncIndex;
    SyncIndex& _SyncIndex();
    // Whether requests may name this journal: the user's own (empty) or one it may post to.
    bool _MayUse(const std::string& journal) const;
    // The stamp of a change made now.
    std::string _Stamp();
    Pairs _GetFriends();
    Pairs _FriendOf();
    Pairs _EditFriends(const Pairs& request);
    Pairs _CheckFriends(const Pairs& request);

    mutable std::mutex fLock;
    JournalAccount fAccount;
    int64 fLastStamp = 0;
    size_t fPageLimit = kDefaultPageLimit;
    std::unique_ptr<SyncIndex> fSyncIndex;
    int32 fCheckInterval = kDefaultCheckInterval;
    // When a friend last wrote, on the server's clock; stamps compare as text.
    std::string fFriendsUpdate = kNoFriendsUpdate;
    std::string fSiteAddress = "http://localhost";
};
