/*
 * Tests the journal test server by sending it requests through the real client classes and
 * checking the key and value pairs that come back. Each fixture test starts a server of its own on
 * a free port and points fHost at it, so changes made in one test do not reach the next. Ask
 * builds a request, sends it and parses the reply; ExpectKeys compares the pairs of interest.
 * SyncServerTest swaps in an account with fixed times and small pages, and the plain tests cover
 * the account file loader and the server as a separate program.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "EntryProperties.h"
#include "JournalExchange.h"
#include "JournalTestServer.h"
#include "RecordingHost.h"
#include "ResponseBlockManager.h"
#include "StringCoding.h"
#include "TestDirectories.h"

namespace {

using Keys = std::map<std::string, std::string>;

// Runs one request through the real client and returns the reply's pairs asked for.
class JournalServerTest : public testing::Test {
protected:
    // The port is known only once the server runs, so the host setting is filled in afterwards. A
    // failed ASSERT in SetUp keeps the test body from running against no server.
    void SetUp() override {
        ASSERT_EQ(fServer.Start(), B_OK);
        fHost.serverHost = "127.0.0.1:" + std::to_string(fServer.Port());
    }

    // The keys go out in the order given, and encode applies to all values of the request: a text
    // with "&" or "=" in it needs it, or the server would see further pairs. User and password are
    // not among the keys; they come from fHost, which is why a test changes them there.
    std::unique_ptr<ResponseBlockManager> Ask(
        const std::vector<std::pair<const char*, std::string>>& keys, bool encode = false) {
        CommandBlockManager block;
        for (const auto& [key, value] : keys) block.SetValue(key, value.c_str(), encode);
        JournalExchange exchange(&fHost);
        std::unique_ptr<char[]> reply(exchange.SendCommand(&block));
        EXPECT_NE(reply, nullptr);
        return std::make_unique<ResponseBlockManager>(reply.get());
    }

    // Checks only the pairs named, so others in the reply pass unnoticed, and a test that a key is
    // absent has to ask for it itself. EXPECT_STREQ accepts null, so a missing key is reported as
    // a failure and does not crash. A reply made within the call, as in ExpectKeys(*Ask(...),
    // ...), lives until the call is over.
    static void ExpectKeys(ResponseBlockManager& reply, const Keys& expected) {
        for (const auto& [key, value] : expected) {
            const char* found = reply.GetValue(key.c_str(), false);
            EXPECT_STREQ(found, value.c_str()) << key;
        }
    }

    JournalTestServer fServer;
    RecordingHost fHost;
};

TEST_F(JournalServerTest, LoginSendsMoodsAboveTheKnownIdJournalsAndPictures) {
    // getmoods names the highest mood id the client knows. With 2, the moods with ids 3 and 5 come
    // back, numbered 1 and 2 in the keys: the number in a key is a position, not the id.
    auto reply = Ask({{"mode", "login"}, {"getmoods", "2"}, {"getpickws", "1"}, {"ver", "1"}});
    ExpectKeys(*reply, {{"success", "OK"},
                        {"name", "Demo Writer"},
                        {"mood_count", "2"},
                        {"mood_1_id", "3"},
                        {"mood_1_name", "Tired"},
                        {"mood_2_id", "5"},
                        {"mood_2_name", "excited"},
                        {"access_count", "1"},
                        {"access_1", "team_notes"},
                        {"pickw_count", "2"},
                        {"pickw_1", "portrait"},
                        {"pickw_2", "sunset"}});
    // The count alone would not show a surplus mood, so the key after the last is checked to be
    // missing.
    EXPECT_EQ(reply->GetValue("mood_3_id", false), nullptr);
}

TEST_F(JournalServerTest, LoginListsFriendGroupsByNumberOnlyWhenAsked) {
    EXPECT_EQ(Ask({{"mode", "login"}, {"ver", "1"}})->GetValue("frgrp_maxnum", false), nullptr);
    // Here the number in a key is the group's own, unlike the moods' positions. Groups 1 and 3
    // exist, so frgrp_2_name is missing and frgrp_maxnum is 3, the highest number and not the
    // count of two. The sort order is independent of the number: Book club with 10 comes before
    // Family with 20.
    auto reply = Ask({{"mode", "login"}, {"getfriendgroups", "1"}, {"ver", "1"}});
    EXPECT_STREQ(reply->GetValue("frgrp_1_name", false), "Family");
    EXPECT_STREQ(reply->GetValue("frgrp_1_sortorder", false), "20");
    EXPECT_EQ(reply->GetValue("frgrp_2_name", false), nullptr);
    EXPECT_STREQ(reply->GetValue("frgrp_3_name", false), "Book club");
    EXPECT_STREQ(reply->GetValue("frgrp_3_sortorder", false), "10");
    EXPECT_STREQ(reply->GetValue("frgrp_maxnum", false), "3");
}

TEST_F(JournalServerTest, WrongPasswordIsRefusedWithErrmsg) {
    // Goes with all three requests below, which cover both reading and writing modes.
    fHost.password = "wrong";
    for (const char* mode : {"login", "getfriends", "postevent"}) {
        auto reply = Ask({{"mode", mode}, {"ver", "1"}});
        ExpectKeys(*reply, {{"success", "FAIL"}, {"errmsg", "Invalid password"}});
    }
}

TEST_F(JournalServerTest, EditFriendsChangesWhatGetFriendsLists) {
    // The people who list the user are a separate set from the friends edited below: carol is in
    // this one but not in the final getfriends reply.
    ExpectKeys(*Ask({{"mode", "friendof"}, {"ver", "1"}}),
               {{"friendof_count", "2"}, {"friendof_1_user", "bob"}, {"friendof_2_user", "carol"}});
    ExpectKeys(*Ask({{"mode", "editfriends"}, {"editfriend_add_1_user", "dave"}, {"ver", "1"}}),
               {{"success", "OK"}});
    ExpectKeys(*Ask({{"mode", "editfriends"}, {"editfriend_delete_alice", "1"}, {"ver", "1"}}),
               {{"success", "OK"}});
    // The demo account begins with alice and bob as friends; adding dave and deleting alice leaves
    // bob and dave, numbered anew from 1.
    ExpectKeys(*Ask({{"mode", "getfriends"}, {"ver", "1"}}),
               {{"friend_count", "2"}, {"friend_1_user", "bob"}, {"friend_2_user", "dave"}});
    ExpectKeys(*Ask({{"mode", "editfriends"}, {"editfriend_add_1_user", "No Such"}, {"ver", "1"}}),
               {{"success", "FAIL"}, {"errmsg", "Invalid username: No Such"}});
}

TEST_F(JournalServerTest, CheckFriendsSaysNewOnlyForPostsAfterTheTimeAsked) {
    fServer.Service().SetCheckInterval(3);
    // An empty time stands for a client that has never asked. It gets no news, only a time to send
    // with its next request.
    auto first = Ask({{"mode", "checkfriends"}, {"lastupdate", ""}});
    ExpectKeys(*first, {{"success", "OK"},
                        {"new", "0"},
                        {"interval", "3"},
                        {"lastupdate", JournalService::kNoFriendsUpdate}});
    EXPECT_FALSE(fServer.Service().PostAsFriend("carol"));  // a friend-of, not a friend
    ASSERT_TRUE(fServer.Service().PostAsFriend("alice"));
    auto news = Ask({{"mode", "checkfriends"}, {"lastupdate", JournalService::kNoFriendsUpdate}});
    ExpectKeys(*news, {{"new", "1"}});
    const std::string seen = news->GetValue("lastupdate", false);
    // Compared as text, which orders times correctly when they are written from year to second in
    // a fixed width.
    EXPECT_GT(seen, std::string(JournalService::kNoFriendsUpdate));
    // Sending back the time just received makes the same post old news. The time stays as it is,
    // so a client that keeps asking is told of each post once.
    ExpectKeys(*Ask({{"mode", "checkfriends"}, {"lastupdate", seen}}),
               {{"new", "0"}, {"lastupdate", seen}});
}

TEST_F(JournalServerTest, PostedEntryComesFirstInLastnWithItsTextEncoded) {
    // 65 bytes long, so the limit of 60 below cuts off the last five, "ation". The "&", "=", "%"
    // and line break also show whether the text survives encoding both ways.
    const std::string text = "Tea & cake = 100% good\nline two, and a longer tail for truncation";
    auto posted = Ask({{"mode", "postevent"},
                       {"event", text},
                       {"subject", "A+B"},
                       {"year", "2030"},
                       {"mon", "06"},
                       {"day", "07"},
                       {"hour", "08"},
                       {"min", "09"},
                       {"ver", "1"}},
                      true);
    // The demo account uses the ids 1 to 3, so the first new entry gets 4.
    ExpectKeys(*posted, {{"success", "OK"}, {"itemid", "4"}});

    auto listed = Ask({{"mode", "getevents"},
                       {"truncate", "60"},
                       {"selecttype", "lastn"},
                       {"howmany", "50"},
                       {"lineendings", "unix"},
                       {"ver", "1"}});
    // Three entries and not four: entry 3 belongs to team_notes and is listed only when that
    // journal is named, as the last request here does. The time gains ":00" because a post carries
    // no seconds.
    ExpectKeys(*listed, {{"success", "OK"},
                         {"events_count", "3"},
                         {"events_1_itemid", "4"},
                         {"events_1_eventtime", "2030-06-07 08:09:00"},
                         {"events_1_subject", "A+B"},
                         {"events_2_itemid", "2"},
                         {"events_3_itemid", "1"}});
    // Asked to decode, GetValue hands over an array that the caller has to free, hence the
    // unique_ptr; the undecoded values elsewhere are used without freeing them.
    std::unique_ptr<char[]> decoded(listed->GetValue("events_1_event", true));
    EXPECT_EQ(std::string(decoded.get()), text.substr(0, 60));

    ExpectKeys(*Ask({{"mode", "getevents"},
                     {"selecttype", "lastn"},
                     {"usejournal", "team_notes"},
                     {"ver", "1"}}),
               {{"events_count", "1"}, {"events_1_itemid", "3"}});
}

TEST_F(JournalServerTest, EditEventChangesWhatGetEventsOneReturns) {
    ExpectKeys(*Ask({{"mode", "editevent"},
                     {"itemid", "1"},
                     {"subject", "Changed"},
                     {"event", "New text"},
                     {"year", "2024"},
                     {"mon", "05"},
                     {"day", "01"},
                     {"hour", "09"},
                     {"min", "46"},
                     {"ver", "1"}}),
               {{"success", "OK"}});
    // The values are read undecoded, so the space in "New text" shows as "+", the form in which
    // the server sends it.
    auto one = Ask({{"mode", "getevents"}, {"selecttype", "one"}, {"itemid", "1"}, {"ver", "1"}});
    ExpectKeys(*one, {{"success", "OK"},
                      {"events_count", "1"},
                      {"events_1_eventtime", "2024-05-01 09:46:00"},
                      {"events_1_subject", "Changed"},
                      {"events_1_event", "New+text"}});
    // An unknown entry and an unknown mode are still answered with a regular reply, so the client
    // gets an errmsg to show.
    ExpectKeys(*Ask({{"mode", "getevents"}, {"selecttype", "one"}, {"itemid", "99"}}),
               {{"success", "FAIL"}, {"errmsg", "No such entry"}});
    ExpectKeys(*Ask({{"mode", "nosuchmode"}}),
               {{"success", "FAIL"}, {"errmsg", "Unknown mode: nosuchmode"}});
}

// What a post sets besides its text comes back with the entry; an edit replaces what it names, an
// empty value removes a property, and the reply names the entry's page.
TEST_F(JournalServerTest, PropertiesAndSecurityArePostedEditedAndReturned) {
    // The position of "security" in this list matters: the refused request below changes it by its
    // index, 11. A pair added before it moves it.
    const std::vector<std::pair<const char*, std::string>> post = {{"mode", "postevent"},
                                                                   {"event", "Text"},
                                                                   {"subject", ""},
                                                                   {"year", "2030"},
                                                                   {"mon", "06"},
                                                                   {"day", "07"},
                                                                   {"hour", "08"},
                                                                   {"min", "09"},
                                                                   {"prop_taglist", "a, b"},
                                                                   {"prop_opt_backdated", "1"},
                                                                   {"prop_current_music", "Song"},
                                                                   {"security", "usemask"},
                                                                   {"allowmask", "5"},
                                                                   {"ver", "1"}};
    // The page number joins itemid and anum: 4 * 256 + 145 = 1169.
    ExpectKeys(*Ask(post), {{"success", "OK"},
                            {"itemid", "4"},
                            {"anum", "145"},
                            {"url", "http://localhost/users/demo/1169.html"}});
    auto refused = post;
    refused[11].second = "friends";
    ExpectKeys(*Ask(refused), {{"success", "FAIL"}, {"errmsg", "Invalid security"}});

    // What the server should hold after the post, built by hand and then changed along with the
    // edit below, so that both comparisons cover the whole set of properties and not just those
    // touched.
    EntryProperties posted;
    posted.tags = {"a", "b"};
    posted.backdated = true;
    posted.music = "Song";
    posted.security = "usemask";
    posted.allowMask = 5;
    const std::vector<std::pair<const char*, std::string>> one = {
        {"mode", "getevents"}, {"selecttype", "one"}, {"itemid", "4"}, {"ver", "1"}};
    auto fetched = Ask(one);
    ExpectKeys(*fetched, {{"events_1_anum", "145"},
                          {"events_1_url", "http://localhost/users/demo/1169.html"}});
    EXPECT_EQ(ReadEntryProperties(*fetched), (std::map<int64, EntryProperties>{{4, posted}}));

    // Tags and music are not named here and must survive. The empty prop_opt_backdated removes
    // that property, and the change to "private" also drops the mask that went with "usemask", so
    // allowMask is expected to be 0.
    ExpectKeys(*Ask({{"mode", "editevent"},
                     {"itemid", "4"},
                     {"event", "Text"},
                     {"year", "2030"},
                     {"mon", "06"},
                     {"day", "07"},
                     {"hour", "08"},
                     {"min", "09"},
                     {"prop_opt_backdated", ""},
                     {"prop_opt_nocomments", "1"},
                     {"security", "private"},
                     {"ver", "1"}}),
               {{"success", "OK"}});
    posted.backdated = false;
    posted.noComments = true;
    posted.security = "private";
    posted.allowMask = 0;
    EXPECT_EQ(ReadEntryProperties(*Ask(one)), (std::map<int64, EntryProperties>{{4, posted}}));
}

// An entry lives in one journal: it is found and saved only with that journal named, and saving
// it with an empty text deletes it, whatever the date fields say.
TEST_F(JournalServerTest, EditEventFindsTheEntryInItsJournalAndAnEmptyTextDeletesIt) {
    // The empty year would not do for a normal edit; here it shows that a deletion does not look
    // at the date.
    const std::vector<std::pair<const char*, std::string>> wipe = {
        {"mode", "editevent"}, {"itemid", "3"}, {"event", ""}, {"year", ""}, {"ver", "1"}};
    ExpectKeys(*Ask(wipe), {{"success", "FAIL"}, {"errmsg", "No such entry"}});
    // The same request with the journal added, so the journal alone makes the difference between
    // the refusal above and the success here.
    auto inTeam = wipe;
    inTeam.emplace_back("usejournal", "team_notes");
    ExpectKeys(*Ask(inTeam), {{"success", "OK"}, {"itemid", "3"}});
    ExpectKeys(*Ask({{"mode", "getevents"},
                     {"selecttype", "one"},
                     {"itemid", "3"},
                     {"usejournal", "team_notes"}}),
               {{"success", "FAIL"}, {"errmsg", "No such entry"}});
    ExpectKeys(*Ask({{"mode", "getevents"}, {"selecttype", "lastn"}, {"usejournal", "team_notes"}}),
               {{"success", "OK"}, {"events_count", "0"}});
    // The user's own entries are untouched.
    ExpectKeys(*Ask({{"mode", "getevents"}, {"selecttype", "lastn"}}), {{"events_count", "2"}});
}

// "truncate" counts bytes but never ends a text inside a character.
TEST_F(JournalServerTest, TruncationKeepsWholeCharacters) {
    // The accented letter takes two bytes, the 60th and 61st. A limit of 60 would split it, so 59
    // bytes come back; 61 keeps it whole.
    const std::string text = std::string(59, 'a') + "\xC3\xA9" + "tail";
    ExpectKeys(*Ask({{"mode", "postevent"},
                     {"event", text},
                     {"year", "2030"},
                     {"mon", "01"},
                     {"day", "01"},
                     {"hour", "00"},
                     {"min", "00"}},
                    true),
               {{"success", "OK"}});
    for (const auto& [limit, expected] : {std::pair{"60", std::string(59, 'a')},
                                          std::pair{"61", std::string(59, 'a') + "\xC3\xA9"}}) {
        auto listed = Ask({{"mode", "getevents"}, {"selecttype", "lastn"}, {"truncate", limit}});
        std::unique_ptr<char[]> decoded(listed->GetValue("events_1_event", true));
        EXPECT_EQ(std::string(decoded.get()), expected) << limit;
    }
}

// Sync replies list changes oldest first, a page at a time, and a page never ends inside one
// second; changes made later are stamped after everything listed before.
class SyncServerTest : public JournalServerTest {
protected:
    // Replaces the base SetUp without calling it, so fServer is never started and fHost points at
    // fSync. Entries 2 to 4 share one second, which is what a page limit of 2 has to cope with,
    // and entry 6 sits in another journal to show that the listings are kept apart.
    void SetUp() override {
        JournalAccount account = JournalAccount::Demo();
        account.entries.clear();
        const char* times[] = {"2024-01-01 10:00:00", "2024-01-02 10:00:00", "2024-01-02 10:00:00",
                               "2024-01-02 10:00:00", "2024-01-03 10:00:00"};
        for (int32 id = 1; id <= 5; id++)
            account.entries.push_back({id, "", times[id - 1], "S" + std::to_string(id),
                                       "Text & more " + std::to_string(id)});
        account.entries.push_back({6, "team_notes", "2024-01-01 11:00:00", "", "Team text"});
        account.nextItemId = 7;
        fSync = std::make_unique<JournalTestServer>(account);
        fSync->Service().SetPageLimit(2);
        ASSERT_EQ(fSync->Start(), B_OK);
        fHost.serverHost = "127.0.0.1:" + std::to_string(fSync->Port());
    }

    // "item action time" for each listed change.
    std::vector<std::string> Listed(ResponseBlockManager& reply) {
        // Needs a reply that carries sync_count and, for each number up to it, all three keys:
        // neither atoi nor std::string takes a null pointer.
        std::vector<std::string> listed;
        const int count = atoi(reply.GetValue("sync_count", false));
        for (int i = 1; i <= count; i++) {
            const std::string prefix = "sync_" + std::to_string(i);
            listed.push_back(std::string(reply.GetValue((prefix + "_item").c_str(), false)) + " " +
                             reply.GetValue((prefix + "_action").c_str(), false) + " " +
                             reply.GetValue((prefix + "_time").c_str(), false));
        }
        return listed;
    }

    std::unique_ptr<JournalTestServer> fSync;
};

TEST_F(SyncServerTest, ListingPagesRunToTheEndOfTheirLastSecondAndThenGoOn) {
    auto first = Ask({{"mode", "syncitems"}, {"ver", "1"}});
    // The limit of 2 would end the page after L-2, but L-3 and L-4 have the same second, so four
    // are sent. Cutting there would lose them, as the next request asks for changes after that
    // second. sync_total counts all five, without the team entry.
    ExpectKeys(*first, {{"success", "OK"}, {"sync_total", "5"}, {"sync_count", "4"}});
    EXPECT_EQ(Listed(*first),
              (std::vector<std::string>{
                  "L-1 create 2024-01-01 10:00:00", "L-2 create 2024-01-02 10:00:00",
                  "L-3 create 2024-01-02 10:00:00", "L-4 create 2024-01-02 10:00:00"}));
    // Continues from the last time listed. Only changes later than lastsync count, so L-4 is not
    // repeated and L-5 alone remains.
    auto second = Ask({{"mode", "syncitems"}, {"lastsync", "2024-01-02 10:00:00"}}, true);
    ExpectKeys(*second, {{"sync_total", "1"}, {"sync_count", "1"}});
    EXPECT_EQ(Listed(*second), std::vector<std::string>{"L-5 create 2024-01-03 10:00:00"});
    auto team = Ask({{"mode", "syncitems"}, {"usejournal", "team_notes"}});
    EXPECT_EQ(Listed(*team), std::vector<std::string>{"L-6 create 2024-01-01 11:00:00"});
    // A time that cannot be read is refused, not taken as a request for everything.
    ExpectKeys(*Ask({{"mode", "syncitems"}, {"lastsync", "yesterday"}}),
               {{"success", "FAIL"}, {"errmsg", "Invalid lastsync"}});
}

TEST_F(SyncServerTest, EditsAndDeletionsAreListedInTheOrderMadeEachInASecondOfItsOwn) {
    const std::vector<std::pair<const char*, std::string>> edit = {
        {"mode", "editevent"}, {"itemid", "4"}, {"event", "Changed"}, {"year", "2024"},
        {"mon", "01"},         {"day", "02"},   {"hour", "10"},       {"min", "00"}};
    ExpectKeys(*Ask(edit), {{"success", "OK"}});
    ExpectKeys(*Ask({{"mode", "editevent"}, {"itemid", "2"}, {"event", ""}}), {{"success", "OK"}});
    // Starts from the newest time in the account, so that nothing but the two changes just made
    // can be listed.
    auto listed = Ask({{"mode", "syncitems"}, {"lastsync", "2024-01-03 10:00:00"}}, true);
    const std::vector<std::string> changes = Listed(*listed);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].starts_with("L-4 update ")) << changes[0];
    EXPECT_TRUE(changes[1].starts_with("L-2 del ")) << changes[1];
    EXPECT_LT(changes[0].substr(11), changes[1].substr(11));
    // The entries themselves, whole, from just before the edit on.
    auto events = Ask(
        {{"mode", "getevents"}, {"selecttype", "syncitems"}, {"lastsync", "2024-01-02 10:00:00"}},
        true);
    // Entry 5 comes before entry 4 because the edit gave 4 a later time than its original one.
    // Entry 2 is deleted and has no text to send, and entries 1 and 3 are not later than lastsync.
    ExpectKeys(*events, {{"success", "OK"},
                         {"events_count", "2"},
                         {"events_1_itemid", "5"},
                         {"events_1_event", "Text+%26+more+5"},
                         {"events_2_itemid", "4"},
                         {"events_2_event", "Changed"}});
}

std::string WriteFile(const std::string& name, const std::string& text) {
    std::string path = TestDirectories::Current().Root() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the path is returned. An existing file of that name is replaced, which the loop
    // over bad lines relies on.
    std::ofstream(path) << text;
    return path;
}

// Tagging gives the user's own entries, and only those, their tags as "getevents" returns them.
TEST_F(JournalServerTest, TaggedEntriesComeBackWithTheirTags) {
    JournalAccount account = JournalAccount::Demo();
    account.AddGenerated(3);
    account.TagEntries();
    // Properties must be empty exactly when the entry has a journal name, that is, when it is not
    // the user's own.
    for (const JournalAccount::Entry& entry : account.entries)
        EXPECT_EQ(entry.properties.empty(), !entry.journal.empty()) << entry.itemId;
    // A second server beside the fixture's, because the account has to be prepared before the
    // server gets it; fHost is then pointed at this one.
    JournalTestServer tagged(account);
    ASSERT_EQ(tagged.Start(), B_OK);
    fHost.serverHost = "127.0.0.1:" + std::to_string(tagged.Port());
    // The demo account ends at id 3, so the three generated entries are 4, 5 and 6.
    auto fetched = Ask({{"mode", "getevents"}, {"selecttype", "one"}, {"itemid", "6"}});
    EXPECT_EQ(ReadEntryProperties(*fetched)[6].tags,
              (std::vector<std::string>{"music", "topic 6", "holiday"}));
}

TEST(JournalAccount, LoadsAFileAndNamesTheLineOfAFault) {
    // The doubled backslash puts a backslash and an "n" into the file, which the loader turns into
    // a line break. In an entry line " | " stands between subject and text.
    const std::string good = WriteFile("good.account",
                                       "# an account\nuser kim\npassword pw\nname Kim\n"
                                       "mood 7 calm\njournal club\npickw face\nfriend lee\n"
                                       "friendof max\ngroup 4 7 Book club\n"
                                       "entry club 2024-01-02 03:04:05 Hi | a\\nb\n");
    JournalAccount account;
    std::string error;
    ASSERT_EQ(JournalAccount::Load(good.c_str(), &account, &error), B_OK) << error;
    EXPECT_EQ(account.user, "kim");
    ASSERT_EQ(account.moods.size(), 1u);
    EXPECT_EQ(account.moods[0].id, 7);
    ASSERT_EQ(account.friendGroups.size(), 1u);
    EXPECT_EQ(account.friendGroups[0].number, 4);
    EXPECT_EQ(account.friendGroups[0].sortOrder, 7);
    EXPECT_EQ(account.friendGroups[0].name, "Book club");
    ASSERT_EQ(account.entries.size(), 1u);
    EXPECT_EQ(account.entries[0].journal, "club");
    EXPECT_EQ(account.entries[0].eventTime, "2024-01-02 03:04:05");
    EXPECT_EQ(account.entries[0].event, "a\nb");

    // A mood id that is no number, a group number of 32, which is out of range, and a group
    // without a name. The fault is on the file's second line, after "user kim", hence the ":2:"
    // expected in the message.
    for (const char* line : {"mood x calm", "group 32 1 Too far", "group 3 1"}) {
        const std::string bad = WriteFile("bad.account", std::string("user kim\n") + line + "\n");
        EXPECT_EQ(JournalAccount::Load(bad.c_str(), &account, &error), B_BAD_DATA) << line;
        EXPECT_NE(error.find("bad.account:2:"), std::string::npos) << error;
    }
    EXPECT_NE(JournalAccount::Load("/nonexistent/account", &account, &error), B_OK);
}

TEST(JournalServerProgram, ServesTheAccountFileUntilTerminated) {
    const std::string path = WriteFile("program.account", "user kim\npassword pw\nname Kim\n");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        // Port 0 lets the system choose a free one, so the test has to learn the number from the
        // line the program prints.
        execl(QB_TEST_SERVER_PROGRAM, QB_TEST_SERVER_PROGRAM, "--port", "0", "--account",
              path.c_str(), nullptr);
        // Reached only when execl failed; it ends the child without running the rest of the test
        // program a second time.
        _exit(127);
    }
    // The parent gives up its copy of the writing end. While it held one, fgets below would wait
    // for ever on a child that died without printing.
    close(output[1]);
    FILE* stream = fdopen(output[0], "r");
    char line[256] = "";
    // Waiting for this line also makes sure that the server is listening before the request is
    // sent.
    ASSERT_NE(fgets(line, sizeof(line), stream), nullptr);
    unsigned port = 0;
    ASSERT_EQ(sscanf(line, "dayleaf-test-server: listening on 127.0.0.1:%u", &port), 1) << line;

    RecordingHost host;
    host.user = "kim";
    host.password = "pw";
    host.serverHost = "127.0.0.1:" + std::to_string(port);
    CommandBlockManager block;
    block.SetValue("mode", "login", false);
    std::unique_ptr<char[]> reply(JournalExchange(&host).SendCommand(&block));
    ResponseBlockManager pairs(reply.get());
    EXPECT_STREQ(pairs.GetValue("name", false), "Kim");

    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A normal exit with status 0 is required: a program simply killed by SIGTERM would have no
    // exit status and fail WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Closes the pipe's reading end too, which belongs to the stream since fdopen.
    fclose(stream);
}

TEST(JournalServerProgram, HelpDescribesTheOptions) {
    FILE* help = popen(QB_TEST_SERVER_PROGRAM " --help", "r");
    ASSERT_NE(help, nullptr);
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), help) != nullptr) text += buffer;
    // The output has been read to its end by now, so the program cannot be stuck on a full pipe.
    // Zero means that it exited with status 0.
    EXPECT_EQ(pclose(help), 0);
    for (const char* option : {"usage:", "--port", "--account", "--user", "--password"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

}  // namespace

TEST_F(JournalServerTest, AScriptedReplyAnswersOneRequestInsteadOfTheAccount) {
    // The lower-case "ok" differs from the "OK" the account gives, and the pair count of 2 shows
    // that nothing from the account was mixed in. The second, identical request shows that the
    // script was used up by the first.
    fServer.QueueScriptedReply({{"success", "ok"}, {"errmsg", "scripted"}});
    auto scripted = Ask({{"mode", "login"}, {"getmoods", "0"}});
    EXPECT_EQ(scripted->CountPairs(), 2);
    ExpectKeys(*scripted, {{"success", "ok"}, {"errmsg", "scripted"}});
    auto next = Ask({{"mode", "login"}, {"getmoods", "0"}});
    ExpectKeys(*next, {{"success", "OK"}, {"name", "Demo Writer"}});
}

// A held request is answered only once let go, from the account as it stands by then, while
// other requests are answered meanwhile.
TEST_F(JournalServerTest, AHeldRequestIsAnsweredAfterTheReleaseFromTheAccountThen) {
    fServer.QueueBehaviour(JournalTestServer::Behaviour::kHeld);
    std::unique_ptr<ResponseBlockManager> held;
    std::thread asker([&] { held = Ask({{"mode", "getevents"}, {"selecttype", "lastn"}}); });
    // The queued behaviour goes to the next request to arrive. Waiting until one is held makes
    // sure that it is the asker's, and that the edit below is answered normally.
    ASSERT_TRUE(fServer.WaitForHeld(1, std::chrono::seconds(10)));
    // Deletes entry 1 while the listing is held. A listing made on arrival would show two entries;
    // one made at the release shows entry 2 alone.
    ExpectKeys(*Ask({{"mode", "editevent"}, {"itemid", "1"}, {"event", ""}}), {{"success", "OK"}});
    fServer.ReleaseHeld();
    // The other thread writes held, so it may be read only after the join.
    asker.join();
    ExpectKeys(*held, {{"success", "OK"}, {"events_count", "1"}, {"events_1_itemid", "2"}});
}
