/*
 * Checks the requests SyncRequest writes into a command block and the replies it reads back, with
 * no network involved. Requests are compared as complete encoded bodies, which fixes the order of
 * their pairs too. Replies are written out as alternating key and value lines and read through a
 * ResponseBlockManager. The last tests settle which time texts and item ids are accepted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CommandBlockManager.h"
#include "ResponseBlockManager.h"
#include "SyncRequest.h"

namespace {

// The empty line at the end is needed: without an end of headers, ResponseBlockManager finds no
// pairs.
const std::string kHead = "HTTP/1.1 200 OK\r\n\r\n";

// Takes the fill function as a pointer so that listing and event requests share one path. The text
// is copied into the result before the buffer is freed.
std::string Body(void (*fill)(CommandBlockManager*, const std::string&, const std::string&),
                 const std::string& journal, const std::string& lastSync) {
    CommandBlockManager block;
    fill(&block, journal, lastSync);
    std::unique_ptr<char[]> body(block.GetCommandBlock());
    return body.get();
}

TEST(SyncRequest, RequestsNameTheTimeAndAJournalOnlyWhenThereIsOne) {
    // An empty journal or time leaves its pair out altogether; no empty value is sent.
    EXPECT_EQ(Body(SyncRequest::FillListing, "", ""), "mode=syncitems&ver=1");
    EXPECT_EQ(Body(SyncRequest::FillListing, "team_notes", "2024-05-01 09:30:00"),
              "mode=syncitems&lastsync=2024%2D05%2D01%2009%3A30%3A00&usejournal=team%5Fnotes"
              "&ver=1");
    EXPECT_EQ(Body(SyncRequest::FillEvents, "", ""),
              "mode=getevents&selecttype=syncitems&lineendings=unix&ver=1");
    // The ampersand in the journal name must become %26, or the name would end at "a" and "b"
    // would start another pair.
    EXPECT_EQ(Body(SyncRequest::FillEvents, "a&b", "2024-05-01 09:30:00"),
              "mode=getevents&selecttype=syncitems&lastsync=2024%2D05%2D01%2009%3A30%3A00"
              "&lineendings=unix&usejournal=a%26b&ver=1");
}

TEST(SyncRequest, AListingKeepsEntriesAndTakesItsNewestTimeFromEveryItem) {
    // Two of the five items are kept. C-4 is a comment, "rename" is no known action, and L-x9 has
    // no numeric id.
    ResponseBlockManager reply((kHead +
                                "success\nOK\nsync_total\n9\nsync_count\n5\n"
                                "sync_1_item\nL-12\nsync_1_action\ncreate\nsync_1_time\n2024-05-01 "
                                "09:30:00\n"
                                "sync_2_item\nC-4\nsync_2_action\nupdate\nsync_2_time\n2024-05-03 "
                                "10:00:00\n"
                                "sync_3_item\nL-7\nsync_3_action\ndel\nsync_3_time\n2024-05-02 "
                                "08:00:00\n"
                                "sync_4_item\nL-8\nsync_4_action\nrename\nsync_4_time\n2024-05-02 "
                                "08:00:01\n"
                                "sync_5_item\nL-x9\nsync_5_action\nupdate\nsync_5_time\nlater\n")
                                   .c_str());
    const std::optional<SyncListing> listing = SyncRequest::ReadListing(reply);
    ASSERT_TRUE(listing);
    // The count is the server's figure for this page, not the number of items kept.
    EXPECT_EQ(listing->count, 5);
    EXPECT_EQ(listing->total, 9);
    const std::vector<SyncItem> expected = {
        {12, SyncItem::Action::kCreate, "2024-05-01 09:30:00"},
        {7, SyncItem::Action::kDelete, "2024-05-02 08:00:00"},
    };
    EXPECT_EQ(listing->items, expected);
    // The comment's time counts for where the next page starts; "later" is no time.
    EXPECT_EQ(listing->newest, "2024-05-03 10:00:00");
}

TEST(SyncRequest, AListingWithoutItsCountsIsUnusableAndCountsAreHeldToTheReply) {
    for (const char* body : {"success\nOK\nsync_count\n1\n", "success\nOK\nsync_total\n1\n"}) {
        ResponseBlockManager reply((kHead + body).c_str());
        EXPECT_FALSE(SyncRequest::ReadListing(reply)) << body;
    }
    ResponseBlockManager reply(
        (kHead + "success\nOK\nsync_total\n99999999999999\nsync_count\n4000000\n").c_str());
    const std::optional<SyncListing> listing = SyncRequest::ReadListing(reply);
    ASSERT_TRUE(listing);
    // The reply holds three pairs, success, sync_total and sync_count, so the claimed 4000000 is
    // cut to 3. This keeps a false count from driving a long loop. The total is not bounded that
    // way, only held to the int32 range.
    EXPECT_EQ(listing->count, 3);
    EXPECT_EQ(listing->total, INT32_MAX);
    EXPECT_TRUE(listing->items.empty());
    EXPECT_EQ(listing->newest, "");
}

TEST(SyncRequest, EventsAreDecodedWithTheirPropertiesAndOnesWithoutANumericItemIdLeftOut) {
    // The event text is URL-decoded: plus signs become spaces, %21 an exclamation mark and %0A a
    // line break. The property is matched to its event by item id 5, and its tag list is split at
    // the comma with the spaces trimmed.
    ResponseBlockManager reply((kHead +
                                "success\nOK\nevents_count\n3\n"
                                "events_1_itemid\n5\nevents_1_eventtime\n2024-05-01 09:30:00\n"
                                "events_1_event\nBy+the+lake%21%0AA+line.\nevents_1_subject\nA "
                                "day\nevents_1_anum\n77\nevents_1_url\nhttp://h/users/u/1357.html\n"
                                "events_1_security\nprivate\n"
                                "events_2_itemid\nfive\nevents_2_event\nlost\n"
                                "events_3_itemid\n6\nevents_3_anum\nx1\n"
                                "prop_count\n1\nprop_1_itemid\n5\nprop_1_name\ntaglist\n"
                                "prop_1_value\nlake,  walks\n")
                                   .c_str());
    const std::optional<std::vector<SyncedEvent>> events = SyncRequest::ReadEvents(reply);
    ASSERT_TRUE(events);
    EntryProperties tagged;
    tagged.tags = {"lake", "walks"};
    tagged.security = "private";
    const std::vector<SyncedEvent> expected = {
        {5, "2024-05-01 09:30:00", "A day", "By the lake!\nA line.", tagged, 77,
         "http://h/users/u/1357.html"},
        {6, "", "", ""},
    };
    EXPECT_EQ(*events, expected);
    ResponseBlockManager silent((kHead + "success\nOK\n").c_str());
    // No value at all, which a caller can tell from an empty list of events.
    EXPECT_FALSE(SyncRequest::ReadEvents(silent));
}

TEST(SyncRequest, TimeTextsAreWholeDatesAndASecondBeforeCrossesEveryBoundary) {
    struct Case {
        const char* time;
        const char* before;  // "" for no time text
    };
    // Impossible dates are refused, not rolled over, so 30 February has no second before. Each
    // field needs its full width, and a trailing space is enough to fail. 2024 is a leap year, so
    // 1 March steps back to 29 February.
    const Case cases[] = {
        {"2024-05-01 09:30:01", "2024-05-01 09:30:00"},
        {"2024-01-01 00:00:00", "2023-12-31 23:59:59"},
        {"2024-03-01 00:00:00", "2024-02-29 23:59:59"},
        {"2024-02-30 00:00:00", ""},
        {"2024-05-01 24:00:00", ""},
        {"2024-05-01 9:30:00", ""},
        {"2024-05-01  9:30:00", ""},
        {"2024-05-01T09:30:00", ""},
        {"2024-05-01 09:30:00 ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncRequest::SecondBefore(c.time), c.before) << c.time;
        // A text counts as a sync time exactly when it has a second before it.
        EXPECT_EQ(SyncRequest::IsSyncTime(c.time), *c.before != '\0') << c.time;
    }
}

TEST(SyncRequest, ItemIdsAreDecimalNumbersOfEighteenDigitsAtMost) {
    EXPECT_EQ(SyncRequest::EntryItemId("L-123"), 123);
    // Eighteen nines fit a signed 64-bit number. Nineteen digits are refused by length alone, even
    // where the value would still fit, as in the list below.
    EXPECT_EQ(SyncRequest::EntryItemId("L-999999999999999999"), 999999999999999999);
    for (const char* item : {"C-123", "L-", "L-1234567890123456789", "L--1", "L-1 ", "l-1", "123"})
        EXPECT_FALSE(SyncRequest::EntryItemId(item)) << item;
}

}  // namespace
