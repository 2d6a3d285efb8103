// The one account the journal test server keeps in memory: credentials, moods, journals, picture
// keywords, both friends lists, the friend groups and the entries. Plain value; JournalService
// guards its copy.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "SupportDefs.h"

struct JournalAccount {
    struct Mood {
        int32 id;
        std::string name;
    };
    struct Entry {
        int32 itemId;
        std::string journal;    // empty for the user's own journal
        std::string eventTime;  // "YYYY-MM-DD hh:mm:ss"
        std::string subject;
        std::string event;
        // When the server made the entry and when it last changed it, on the server's clock
        // ("YYYY-MM-DD hh:mm:ss", UTC); an empty one is taken as the event time.
        std::string createTime = {};
        std::string syncTime = {};
        // The entry's properties by name without "prop_" ("taglist", "opt_backdated", ...), in
        // the order first set; none kept with an empty value.
        std::vector<std::pair<std::string, std::string>> properties = {};
        // "public", "private" or "usemask" with the groups' bits in allowMask.
        std::string security = "public";
        uint32 allowMask = 0;
        // The number that makes the entry's public id: itemId * 256 + anum.
        int32 anum = 0;
    };
    // A group of friends: number N is bit N of an entry's allowmask; bit 0 is all friends.
    static constexpr int32 kMaxFriendGroup = 31;
    struct FriendGroup {
        int32 number;
        std::string name;
        int32 sortOrder;
    };
    // An entry the server deleted, and when, for the sync listing.
    struct Deletion {
        int32 itemId;
        std::string journal;
        std::string time;
    };

    std::string user;
    std::string password;
    std::string name;
    std::vector<Mood> moods;
    std::vector<std::string> journals;  // journals besides the user's own it may post to
    std::vector<std::string> pictureKeywords;
    std::vector<std::string> friends;
    std::vector<std::string> friendOf;
    std::vector<FriendGroup> friendGroups;
    std::vector<Entry> entries;
    std::vector<Deletion> deletions;
    int32 nextItemId = 1;

    // A small account to try the client with: user "demo", password "demo".
    static JournalAccount Demo();

    // Reads an account file (format in docs/test-server.md). On a fault returns B_BAD_DATA or
    // the file's error and describes it in *error.
    static status_t Load(const char* path, JournalAccount* account, std::string* error);

    // Appends count entries to the user's own journal, the same ones on every run: an event
    // time nine hours after the one before from 2015-01-01 on (also their server times),
    // subjects of two to five words and texts of 40 to 120 words, mostly common words (some
    // accented or non-Latin) and some of many thousand made-up ones. No generated text holds
    // "lake" or "Seeufer".
    void AddGenerated(int32 count);
    // Gives every entry of the user's own journal two or three tags as people give them, the
    // same on every run: one of a few common ones ("holiday", "family", "garden", ...), one of
    // 300 "topic N", and for every third entry a second common one.
    void TagEntries();
    // Appends count generated users to each friends list, "user000001" on: the friends list
    // gets users 1 to count, the friends-of list users count / 2 + 1 to count / 2 + count, so
    // that the second half of each list is mutual.
    void AddGeneratedFriends(int32 count);
};
