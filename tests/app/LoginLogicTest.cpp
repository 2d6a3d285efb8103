/*
 * Checks the log-on from the command sent to the reply read, and the record that keeps moods
 * between log-ons. The fixture's tests send a filled command block through a JournalExchange to a
 * local server and read the answer as a LoginReply, either the server's own answer or one scripted
 * for the test. The plain tests call the request, title, count, saved-mood and sorting code
 * directly, with no server. A scripted reply has to be queued before the log-on that is to receive
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CommandBlockManager.h"
#include "JournalExchange.h"
#include "JournalTestServer.h"
#include "LoginReply.h"
#include "LoginRequest.h"
#include "MessageCodes.h"
#include "RecordingHost.h"
#include "ResponseBlockManager.h"
#include "SavedMoods.h"

namespace {

using Pairs = JournalService::Pairs;

// One log-on exchange with the journal test server over a real socket.
class LoginLogicTest : public testing::Test {
protected:
    // The port is read only after Start has succeeded. When the assertion fails, SetUp returns
    // early and gtest skips the test body.
    void SetUp() override {
        ASSERT_EQ(fServer.Start(), B_OK);
        fHost.serverHost = "127.0.0.1:" + std::to_string(fServer.Port());
    }

    // Makes a full exchange per call and owns the raw answer through the unique_ptr. Buffer and
    // pairs are gone when this returns, so the reply handed back must not point into them. The
    // null check is an EXPECT because gtest's ASSERT macros only work in functions that return
    // void.
    LoginReply LogOn(int16 highMoodId) {
        CommandBlockManager block;
        LoginRequest::Fill(&block, highMoodId);
        JournalExchange exchange(&fHost);
        std::unique_ptr<char[]> raw(exchange.SendCommand(&block));
        EXPECT_NE(raw, nullptr);
        ResponseBlockManager pairs(raw.get());
        return LoginReply(pairs);
    }

    // Each call queues one reply and uses it up with one log-on, so calls in a loop do not see
    // each other's pairs. The mood id sent is 0.
    LoginReply Scripted(Pairs pairs) {
        fServer.QueueScriptedReply(std::move(pairs));
        return LogOn(0);
    }

    JournalTestServer fServer;
    RecordingHost fHost;
};

// Joins id and name, as in "5 excited", so a single comparison checks ids, names and order
// together.
std::vector<std::string> Names(const std::vector<Mood>& moods) {
    std::vector<std::string> names;
    for (const Mood& mood : moods) names.push_back(mood.id + " " + mood.name);
    return names;
}

}  // namespace

// The whole text is compared, so a reordered, added or encoded key fails here. Only the getmoods
// value follows the argument; the caller owns the array that GetCommandBlock returns.
TEST(LoginRequest, KeysInOrderAndUnencoded) {
    CommandBlockManager block;
    LoginRequest::Fill(&block, 0);
    std::unique_ptr<char[]> first(block.GetCommandBlock());
    EXPECT_STREQ(first.get(), "mode=login&getmoods=0&getpickws=1&getfriendgroups=1&ver=1");
    CommandBlockManager later;
    LoginRequest::Fill(&later, 1234);
    std::unique_ptr<char[]> second(later.GetCommandBlock());
    EXPECT_STREQ(second.get(), "mode=login&getmoods=1234&getpickws=1&getfriendgroups=1&ver=1");
}

// The ids skip 4, so the moods expected are those the server has, not a run of numbers.
TEST_F(LoginLogicTest, FirstLogOnBringsEveryMoodJournalAndPicture) {
    LoginReply reply = LogOn(0);
    EXPECT_TRUE(reply.LoggedOn());
    EXPECT_EQ(reply.Name(), "Demo Writer");
    EXPECT_EQ(Names(reply.Moods()),
              (std::vector<std::string>{"1 happy", "2 sad", "3 Tired", "5 excited"}));
    EXPECT_EQ(reply.AccessCount(), 1);
    EXPECT_EQ(reply.Journals(), std::vector<std::string>{"team_notes"});
    EXPECT_EQ(reply.Pictures(), (std::vector<std::string>{"portrait", "sunset"}));
    // Requests()[0] may be read only once the server has recorded a request.
    ASSERT_TRUE(fServer.WaitForRequests(1, std::chrono::seconds(10)));
    // The blank line pins the command to the very start of the request body, and the trailing
    // "&user=" shows that the exchange adds the user after the command block, not before it.
    EXPECT_NE(fServer.Requests()[0].find(
                  "\r\n\r\nmode=login&getmoods=0&getpickws=1&getfriendgroups=1&ver=1&user="),
              std::string::npos);
}

// The bound is exclusive: 3 brings only mood 5, and 5, the highest id there, brings none.
TEST_F(LoginLogicTest, ALaterLogOnAsksOnlyForMoodsAboveTheKnownId) {
    EXPECT_EQ(Names(LogOn(3).Moods()), std::vector<std::string>{"5 excited"});
    EXPECT_TRUE(LogOn(5).Moods().empty());
}

// HasSuccess asks only whether the key came, whatever its value. LoggedOn also needs the value to
// match byte for byte, so "ok" and "OK " fail, and a name, so a bare "OK" fails too.
TEST_F(LoginLogicTest, OnlyExactlyOKWithANameIsALogOn) {
    struct Case {
        Pairs pairs;
        bool hasSuccess;
        bool loggedOn;
    };
    const Case cases[] = {
        {{{"success", "OK"}, {"name", "Kim"}}, true, true},
        {{{"success", "ok"}, {"name", "Kim"}}, true, false},
        {{{"success", "OK "}, {"name", "Kim"}}, true, false},
        {{{"success", "OK"}, {"errmsg", "no name"}}, true, false},
        {{{"success", "FAIL"}, {"errmsg", "Invalid password"}}, true, false},
        {{{"name", "Kim"}}, false, false},
    };
    for (const Case& c : cases) {
        LoginReply reply = Scripted(c.pairs);
        EXPECT_EQ(reply.HasSuccess(), c.hasSuccess) << c.pairs[0].second;
        EXPECT_EQ(reply.LoggedOn(), c.loggedOn) << c.pairs[0].second;
    }
    EXPECT_EQ(Scripted({{"success", "FAIL"}, {"errmsg", "Invalid password"}}).ErrorMessage(),
              "Invalid password");
}

std::vector<std::string> Groups(const LoginReply& reply) {
    std::vector<std::string> groups;
    for (const FriendGroup& group : reply.FriendGroups())
        groups.push_back(std::to_string(group.number) + " " + group.name);
    return groups;
}

// In the server's own answer group 3 comes before group 1, so the sort order outranks the number.
TEST_F(LoginLogicTest, FriendGroupsComeInSortOrderWithinTheAnnouncedNumbers) {
    EXPECT_EQ(Groups(LogOn(0)), (std::vector<std::string>{"3 Book club", "1 Family"}));
    struct Case {
        const char* what;
        Pairs pairs;
        std::vector<std::string> groups;
    };
    // In the first case groups 2 and 4 share order 5 and fall back to their numbers, group 1
    // follows with 9, and the absent 3 is passed over. A missing maximum announces no groups, and
    // 31 is the last number taken even when 32 is announced. None of these replies has a user
    // name, so groups are read whether or not LoggedOn holds.
    const Case cases[] = {
        {"equal orders keep the numbers' order, gaps are skipped",
         {{"success", "OK"},
          {"frgrp_4_name", "D"},
          {"frgrp_4_sortorder", "5"},
          {"frgrp_2_name", "B"},
          {"frgrp_2_sortorder", "5"},
          {"frgrp_1_name", "A"},
          {"frgrp_1_sortorder", "9"},
          {"frgrp_maxnum", "4"}},
         {"2 B", "4 D", "1 A"}},
        {"beyond maxnum", {{"success", "OK"}, {"frgrp_2_name", "B"}, {"frgrp_maxnum", "1"}}, {}},
        {"no maxnum", {{"success", "OK"}, {"frgrp_1_name", "A"}}, {}},
        {"beyond the mask",
         {{"success", "OK"},
          {"frgrp_31_name", "Last"},
          {"frgrp_32_name", "Out"},
          {"frgrp_maxnum", "32"}},
         {"31 Last"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Groups(Scripted(c.pairs)), c.groups) << c.what;
}

// Only a lower-case "s" at the end drops the second s; a capital one keeps it. An empty name has
// no last character to look at and still gets a title.
TEST(LoginReply, WriterTitleFollowsTheLastCharacter) {
    EXPECT_EQ(LoginReply::WriterTitle("James"), "James' Dayleaf");
    EXPECT_EQ(LoginReply::WriterTitle("JAMES"), "JAMES's Dayleaf");
    EXPECT_EQ(LoginReply::WriterTitle("Demo Writer"), "Demo Writer's Dayleaf");
    EXPECT_EQ(LoginReply::WriterTitle(""), "'s Dayleaf");
}

TEST_F(LoginLogicTest, CountsAreReadLeniently) {
    LoginReply missing = Scripted({{"success", "OK"}, {"name", "Kim"}});
    EXPECT_EQ(missing.AccessCount(), 0);
    EXPECT_TRUE(missing.Journals().empty());
    EXPECT_TRUE(missing.Pictures().empty());
    EXPECT_TRUE(missing.Moods().empty());

    // "-1" is kept as the count but lists nothing, though access_1 is there. "2 pictures" counts
    // as 2 from its leading digits, and "many" as 0, so mood_1 is never taken.
    LoginReply odd = Scripted({{"success", "OK"},
                               {"name", "Kim"},
                               {"access_count", "-1"},
                               {"access_1", "club"},
                               {"pickw_count", "2 pictures"},
                               {"pickw_1", "a"},
                               {"pickw_2", "b"},
                               {"mood_count", "many"},
                               {"mood_1_id", "1"},
                               {"mood_1_name", "happy"}});
    EXPECT_EQ(odd.AccessCount(), -1);
    EXPECT_TRUE(odd.Journals().empty());
    EXPECT_EQ(odd.Pictures(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(odd.Moods().empty());
}

// Plain narrowing to 16 bits would turn 65537 into 1 and 40000 into -25536; both ends are clamped
// instead. The twenty-digit number does not fit 64 bits either, and a null text, meaning no such
// key, reads as 0.
TEST(LoginReply, CountsBeyondSixteenBitsKeepTheLargestInsteadOfWrapping) {
    const std::pair<const char*, int16> cases[] = {
        {"32767", 32767}, {"32768", 32767},   {"40000", 32767},   {"99999999999999999999", 32767},
        {"65537", 32767}, {"-32768", -32768}, {"-40000", -32768}, {"12abc", 12},
        {nullptr, 0},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(LoginReply::ReadCount(text), count) << (text != nullptr ? text : "(none)");
}

// The announced 40000 is clamped to 32767, which becomes the last index read. A 16-bit loop index
// compared with <= against that count could never pass it, so this also guards the loop's end.
TEST_F(LoginLogicTest, FortyThousandMoodsKeepTheFirst32767) {
    Pairs pairs = {{"success", "OK"}, {"name", "Kim"}, {"mood_count", "40000"}};
    for (int j = 1; j <= 40000; j++) {
        pairs.push_back({"mood_" + std::to_string(j) + "_id", std::to_string(j)});
        pairs.push_back({"mood_" + std::to_string(j) + "_name", "mood " + std::to_string(j)});
    }
    const LoginReply reply = Scripted(pairs);
    ASSERT_EQ(reply.Moods().size(), 32767u);
    EXPECT_EQ(reply.Moods().front().id, "1");
    EXPECT_EQ(reply.Moods().back().id, "32767");
    // The record takes them all and counts them in its 16 bits.
    SavedMoods saved{BMessage(kSavedMoodsRecord)};
    for (const Mood& mood : reply.Moods()) saved.Append(mood);
    EXPECT_EQ(saved.Count(), 32767);
    EXPECT_EQ(saved.HighId(), 32767);
}

// A gap neither ends the list nor shifts the numbers: mood 2 has no name and is dropped while mood
// 3 still comes, and access_2 is found without access_1.
TEST_F(LoginLogicTest, AnnouncedEntriesThatAreMissingAreSkipped) {
    LoginReply reply = Scripted({{"success", "OK"},
                                 {"name", "Kim"},
                                 {"mood_count", "3"},
                                 {"mood_1_id", "7"},
                                 {"mood_1_name", "calm"},
                                 {"mood_2_id", "8"},
                                 {"mood_3_id", "9"},
                                 {"mood_3_name", "bored"},
                                 {"access_count", "2"},
                                 {"access_2", "club"},
                                 {"pickw_count", "2"},
                                 {"pickw_1", "face"}});
    EXPECT_EQ(Names(reply.Moods()), (std::vector<std::string>{"7 calm", "9 bored"}));
    EXPECT_EQ(reply.Journals(), std::vector<std::string>{"club"});
    EXPECT_EQ(reply.Pictures(), std::vector<std::string>{"face"});
}

// Appending 2 after 5 leaves the highest id at 5, so it is a maximum and not the last id. An id
// that is no number is still stored and counted, but leaves the highest at 9.
TEST(SavedMoods, AppendsBehindTheSavedOnesAndTracksTheHighestId) {
    BMessage empty(kSavedMoodsRecord);
    SavedMoods first(empty);
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(first.HighId(), 0);
    first.Append({"5", "excited"});
    first.Append({"2", "sad"});
    BMessage record = first.Record();
    EXPECT_EQ(record.what, kSavedMoodsRecord);

    SavedMoods later(record);
    EXPECT_EQ(later.Count(), 2);
    EXPECT_EQ(later.HighId(), 5);
    later.Append({"9", "calm"});
    later.Append({"not a number", "odd"});
    const BMessage& saved = later.Record();
    int16 count = 0, high = 0;
    ASSERT_EQ(saved.FindInt16("mood_count", &count), B_OK);
    ASSERT_EQ(saved.FindInt16("high_mood_id", &high), B_OK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(high, 9);
    std::string id;
    // Entries are numbered from 1, so the first one added behind two saved moods is mood_3 and
    // there is no mood_0.
    ASSERT_EQ(saved.FindString("mood_3_id", &id), B_OK);
    EXPECT_EQ(id, "9");
    EXPECT_EQ(saved.FindString("mood_0_id", &id), B_NAME_NOT_FOUND);
    EXPECT_EQ(Names(SavedMoods(saved).Moods()),
              (std::vector<std::string>{"5 excited", "2 sad", "9 calm", "not a number odd"}));
}

// New entries are numbered from the recorded count, not from the entries that can be read: with a
// count of 3 and one whole mood, the next is mood_4. Numbering from the readable ones would give
// mood_2, and later appends would run into the leftover mood_3_id.
TEST(SavedMoods, ARecordCountingMoreThanItHoldsSkipsTheMissingEntries) {
    BMessage record(kSavedMoodsRecord);
    record.AddInt16("mood_count", 3);
    record.AddInt16("high_mood_id", 4);
    record.AddString("mood_1_id", "1");
    record.AddString("mood_1_name", "happy");
    record.AddString("mood_3_id", "4");  // no name
    SavedMoods moods(record);
    EXPECT_EQ(Names(moods.Moods()), std::vector<std::string>{"1 happy"});
    moods.Append({"6", "new"});
    const BMessage& saved = moods.Record();
    std::string name;
    ASSERT_EQ(saved.FindString("mood_4_name", &name), B_OK);
    EXPECT_EQ(name, "new");
}

TEST(SavedMoods, AnIdBeyondSixteenBitsKeepsTheHighIdPositive) {
    // The braces matter: with parentheses this line would declare a function. Cut to 16 bits,
    // 70000 would become 4464, so the id is clamped to 32767.
    SavedMoods moods{BMessage(kSavedMoodsRecord)};
    moods.Append({"70000", "huge"});
    EXPECT_EQ(moods.HighId(), 32767);
}

// Capitals sort before all lower-case letters, so "Zed" comes before "apple"; a comparison that
// ignores case or follows the locale would fail here.
TEST(SortMoods, OrdersByteWiseByName) {
    // The messages are owned here, while the list sorted below holds bare pointers to them, so
    // this vector must outlive the list's use.
    std::vector<std::unique_ptr<BMessage>> owned;
    std::vector<BMessage*> list;
    for (const char* name : {"happy", "Tired", "sad", "excited", "Zed", "apple", "Able"}) {
        owned.push_back(std::make_unique<BMessage>(kMsgNewMood));
        owned.back()->AddString("mood_name", name);
        list.push_back(owned.back().get());
    }
    owned.push_back(std::make_unique<BMessage>(kMsgNewMood));  // no name: sorts as ""
    list.push_back(owned.back().get());
    // sortMoods takes pointers to the list's elements, as a qsort comparison does, hence the
    // addresses of a and b. Testing for below zero gives std::sort the strict order it requires,
    // with equal names never less than each other.
    std::sort(list.begin(), list.end(),
              [](BMessage* a, BMessage* b) { return sortMoods(&a, &b) < 0; });
    std::vector<std::string> sorted;
    for (BMessage* message : list) {
        const char* name = "";
        message->FindString("mood_name", &name);
        sorted.push_back(name);
    }
    EXPECT_EQ(sorted, (std::vector<std::string>{"", "Able", "Tired", "Zed", "apple", "excited",
                                                "happy", "sad"}));
}
