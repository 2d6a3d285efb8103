/*
 * Pins the exact text of the request that posts a journal entry, then follows that request
 * further. The table tests go through Body, which has PostEventRequest::Fill write the options and
 * a fixed minute into a CommandBlockManager, and they compare the whole string, so the order of
 * the keys counts as much as their values. Other tests check when a chosen date calls for a
 * question first and that the clock reading matches the real time. The last two take a filled
 * block onwards: over a socket into the test server's account, and together with a reply into the
 * record kept for the archive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CommandBlockManager.h"
#include "JournalExchange.h"
#include "JournalTestServer.h"
#include "PostEventRequest.h"
#include "PostedArchiveEntry.h"
#include "RecordingHost.h"
#include "ResponseBlockManager.h"

namespace {

// 2026-01-05 07:03:00 in local time. tm_year counts from 1900 and tm_mon from 0, so 126 and 0 here
// come out as year=2026 and mon=01 in kHead.
std::tm Minute() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 3;
    return local;
}

// GetCommandBlock hands over an array that the unique_ptr frees on return; the std::string is
// built from it before that happens.
std::string Body(const char* event, const char* subject, const PostOptions& options) {
    CommandBlockManager block;
    PostEventRequest::Fill(&block, event, subject, Minute(), options);
    std::unique_ptr<char[]> body(block.GetCommandBlock());
    return body.get();
}

// What Fill writes ahead of the options for an empty event, an empty subject and Minute(): both
// keys are there without a value, and month, day, hour and minute are padded to two digits.
const std::string kHead = "mode=postevent&event=&subject=&year=2026&mon=01&day=05&hour=07&min=03";

}  // namespace

TEST(PostEventRequest, KeysFollowTheOptionsInOrder) {
    struct Case {
        const char* what;
        PostOptions options;
        std::string tail;
    };
    PostOptions all;
    all.music = "Song 2";
    all.moodId = "5";
    all.moodName = "so-so";
    all.security = "private";
    all.journal = "team notes";
    all.picture = "face";
    // The sense is reversed in the request: autoformat off is sent as prop_opt_preformatted=1, and
    // options left at their defaults send 0.
    all.autoformat = false;
    PostOptions friends;
    // "friends" does not go out under its own name but as security=usemask with allowmask=1, the
    // lowest bit of the mask.
    friends.security = "friends";
    PostOptions publicDefault;
    publicDefault.security = "public";
    // A journal named "default" sends no usejournal key, while "team notes" above does.
    publicDefault.journal = "default";
    // An option that is not set leaves its key out altogether; prop_opt_preformatted and ver end
    // the tail in each row. The encoding covers the hyphen too: "so-so" is sent as so%2Dso.
    const Case cases[] = {
        {"none", {}, "&prop_opt_preformatted=0&ver=1"},
        {"all", all,
         "&prop_current_music=Song%202&prop_current_moodid=5&prop_current_mood=so%2Dso"
         "&security=private&usejournal=team%20notes&prop_picture_keyword=face"
         "&prop_opt_preformatted=1&ver=1"},
        {"friends", friends, "&security=usemask&allowmask=1&prop_opt_preformatted=0&ver=1"},
        {"public, default journal", publicDefault,
         "&security=public&prop_opt_preformatted=0&ver=1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Body("", "", c.options), kHead + c.tail) << c.what;
}

TEST(PostEventRequest, TheEntrysOwnSettingsFollowThePartsKeys) {
    struct Case {
        const char* what;
        EntrySettings entry;
        const char* security;
        std::string body;
    };
    // Gives each row a fresh EntrySettings with only the fields its setter touches changed, so one
    // row's settings cannot leak into another.
    auto with = [](auto set) {
        EntrySettings entry;
        set(entry);
        return entry;
    };
    // Stops before the date keys, because a chosen date replaces the minute passed to Fill. Rows
    // without a usable date start from now instead.
    const std::string head = "mode=postevent&event=&subject=";
    const std::string now = head + "&year=2026&mon=01&day=05&hour=07&min=03";
    // Tags are split at commas, trimmed and joined again with a comma and a space, so " cats ,,
    // dogs & mice" begins cats%2C%20dogs; if nothing is left, prop_taglist is not sent. 2024-02-29
    // exists in a leap year and is used, 2024-02-30 does not and falls back to the minute given.
    // The mask is an unsigned number: bits 1 and 31 make 2 + 2147483648 = 2147483650. Without
    // usemask it is dropped, as the "public" row shows.
    const Case cases[] = {
        {"tags trimmed, empty ones dropped",
         with([](EntrySettings& e) { e.tags = " cats ,, dogs & mice,  ,Über 日本 "; }), nullptr,
         now + "&prop_opt_preformatted=0"
               "&prop_taglist=cats%2C%20dogs%20%26%20mice%2C%20%C3%9Cber%20%E6%97%A5%E6%9C%AC"
               "&ver=1"},
        {"tags that are all blanks and commas", with([](EntrySettings& e) { e.tags = " , ,"; }),
         nullptr, now + "&prop_opt_preformatted=0&ver=1"},
        {"empty tags", with([](EntrySettings& e) { e.tags = ""; }), nullptr,
         now + "&prop_opt_preformatted=0&ver=1"},
        {"every setting at once", with([](EntrySettings& e) {
             e.tags = "a";
             e.date = "2030-07-08 09:10";
             e.backdated = true;
             e.comments = "disabled";
             // Takes the place of the 1 that a plain "friends" choice sends in allowmask.
             e.allowMask = 2;
         }),
         "usemask",
         head + "&year=2030&mon=07&day=08&hour=09&min=10&security=usemask&allowmask=2"
                "&prop_opt_preformatted=0&prop_taglist=a&prop_opt_backdated=1"
                "&prop_opt_nocomments=1&ver=1"},
        {"a chosen date", with([](EntrySettings& e) { e.date = "2024-02-29 23:59"; }), nullptr,
         head + "&year=2024&mon=02&day=29&hour=23&min=59&prop_opt_preformatted=0&ver=1"},
        {"a date that is none: now", with([](EntrySettings& e) { e.date = "2024-02-30 10:00"; }),
         nullptr, now + "&prop_opt_preformatted=0&ver=1"},
        {"backdated", with([](EntrySettings& e) { e.backdated = true; }), nullptr,
         now + "&prop_opt_preformatted=0&prop_opt_backdated=1&ver=1"},
        {"comments disabled", with([](EntrySettings& e) { e.comments = "disabled"; }), nullptr,
         now + "&prop_opt_preformatted=0&prop_opt_nocomments=1&ver=1"},
        {"screened from non-friends", with([](EntrySettings& e) { e.comments = "F"; }), nullptr,
         now + "&prop_opt_preformatted=0&prop_opt_screening=F&ver=1"},
        {"screened from everyone", with([](EntrySettings& e) { e.comments = "A"; }), nullptr,
         now + "&prop_opt_preformatted=0&prop_opt_screening=A&ver=1"},
        {"one group", with([](EntrySettings& e) { e.allowMask = 1u << 3; }), "usemask",
         now + "&security=usemask&allowmask=8&prop_opt_preformatted=0&ver=1"},
        {"several groups", with([](EntrySettings& e) { e.allowMask = (1u << 1) | (1u << 31); }),
         "usemask", now + "&security=usemask&allowmask=2147483650&prop_opt_preformatted=0&ver=1"},
        {"groups left over under a plain choice", with([](EntrySettings& e) { e.allowMask = 8; }),
         "public", now + "&security=public&prop_opt_preformatted=0&ver=1"},
    };
    for (const Case& c : cases) {
        PostOptions options;
        options.entry = c.entry;
        // A null security keeps the default of PostOptions, for which no security key is expected.
        if (c.security != nullptr) options.security = c.security;
        EXPECT_EQ(Body("", "", options), c.body) << c.what;
    }
}

TEST(PostEventRequest, OnlyAPastDateNotBackdatedAsksFirst) {
    std::tm minute = Minute();
    // mktime may adjust the tm it is given, hence the local variable. The rows count from this
    // moment instead of the real clock, so the result does not depend on when the test runs.
    const std::time_t at = std::mktime(&minute);
    struct Case {
        const char* date;
        bool backdated;
        std::time_t now;
        bool asks;
    };
    // The limit is one minute: 60 seconds after the chosen time nothing is asked, at 61 the
    // question comes. A date still ahead, an entry already marked as backdated, no date and text
    // that is no date all pass without a question.
    const Case cases[] = {
        {nullptr, false, at + 3600, false},
        {"2026-01-05 07:03", false, at + 60, false},
        {"2026-01-05 07:03", false, at + 61, true},
        {"2026-01-05 07:03", true, at + 3600, false},
        {"2026-01-05 07:03", false, at - 3600, false},
        {"not a date", false, at + 3600, false},
    };
    for (const Case& c : cases) {
        EntrySettings entry;
        if (c.date != nullptr) entry.date = c.date;
        entry.backdated = c.backdated;
        // On a failure the offset from the chosen minute is shown, such as 61, which tells apart
        // the rows that share a date.
        EXPECT_EQ(PostEventRequest::AsksToBackdate(entry, c.now), c.asks)
            << (c.date ? c.date : "none") << " " << c.now - at;
    }
}

TEST(PostEventRequest, EntryAndSubjectAreEncodedAndAlwaysSent) {
    EXPECT_EQ(Body("a b&c\n", "Hi!", {}),
              "mode=postevent&event=a%20b%26c%0A&subject=Hi%21&year=2026&mon=01&day=05&hour=07"
              "&min=03&prop_opt_preformatted=0&ver=1");
    // Null pointers count as empty text: both keys are still sent, just as for "".
    EXPECT_EQ(Body(nullptr, nullptr, {}), kHead + "&prop_opt_preformatted=0&ver=1");
}

// Brackets LocalNow between two clock readings with a second of slack on each side. The seconds
// have to be kept: a time cut to the full minute could lie up to 59 seconds before the first
// reading.
TEST(PostEventRequest, LocalNowIsTheLocalMinute) {
    const std::time_t before = std::time(nullptr);
    const std::tm now = PostEventRequest::LocalNow();
    std::tm copy = now;
    const std::time_t back = std::mktime(&copy);
    EXPECT_LE(before - 1, back);
    EXPECT_LE(back, std::time(nullptr) + 1);
}

TEST(PostEventRequest, TheTestServerStoresThePost) {
    JournalTestServer server;
    ASSERT_EQ(server.Start(), B_OK);
    RecordingHost host;
    // The port is known only once Start has succeeded, so the host is put together after it.
    host.serverHost = "127.0.0.1:" + std::to_string(server.Port());
    PostOptions options;
    options.journal = "team_notes";
    options.security = "friends";
    CommandBlockManager block;
    PostEventRequest::Fill(&block, "Line one\nline two", "A subject", Minute(), options);
    JournalExchange exchange(&host);
    std::unique_ptr<char[]> raw(exchange.SendCommand(&block));
    ASSERT_NE(raw, nullptr);
    ResponseBlockManager reply(raw.get());
    EXPECT_STREQ(reply.GetValue("success", false), "OK");
    // Held in a local variable so that the reference to its last entry below stays valid through
    // the checks.
    const JournalAccount account = server.Service().Account();
    const JournalAccount::Entry& entry = account.entries.back();
    EXPECT_EQ(entry.journal, "team_notes");
    EXPECT_EQ(entry.subject, "A subject");
    EXPECT_EQ(entry.event, "Line one\nline two");
    // The request carries no seconds; the stored time ends in :00.
    EXPECT_EQ(entry.eventTime, "2026-01-05 07:03:00");
}

// What the archive keeps of a post at once: the entry as the request sent it, decoded, with the
// item id, anum and url of the reply; nothing for a reply without a usable item id.
TEST(PostedArchiveEntry, TheRequestAsSentUnderTheRepliesIds) {
    // The values hold characters that mean something in an encoded body (& + % and a comma), so
    // they come back unchanged only if the archive entry is decoded properly.
    PostOptions options;
    options.moodName = "calm & bright";
    options.moodId = "7";
    options.music = "Rain + wind";
    options.security = "friends";
    options.picture = "lake";
    CommandBlockManager request;
    PostEventRequest::Fill(&request, "By the lake: 100% calm", "Morning", Minute(), options);
    // Set directly on the block, since the options above carry no tags; the entry is expected to
    // split the list into two tags.
    request.SetValue("prop_taglist", "walks, lake shore", true);
    // Below the blank line that ends the headers, each key is followed by its value on a line of
    // its own. The numbers fit together: 42 * 256 + 17 = 10769, the page in the url.
    ResponseBlockManager reply(
        "HTTP/1.1 200 OK\r\n\r\nsuccess\nOK\nitemid\n42\nanum\n17\nurl\nhttp://h/u/10769.html\n");
    const std::optional<SyncedEvent> posted = PostedArchiveEntry(request, reply);
    ASSERT_TRUE(posted);
    EntryProperties properties;
    properties.tags = {"walks", "lake shore"};
    properties.mood = "calm & bright";
    properties.moodId = "7";
    properties.music = "Rain + wind";
    properties.picture = "lake";
    // The entry keeps what was sent and not what was chosen: "friends" is archived as usemask with
    // a mask of 1.
    properties.security = "usemask";
    properties.allowMask = 1;
    EXPECT_EQ(*posted, (SyncedEvent{42, "2026-01-05 07:03:00", "Morning", "By the lake: 100% calm",
                                    properties, 17, "http://h/u/10769.html"}));
    // One reply has no item id, the other has one with a letter behind the digit. Reading "4x" as
    // 4 would file the entry under a wrong id, so both must give nothing.
    for (const char* body : {"success\nOK\n", "success\nOK\nitemid\n4x\n"}) {
        ResponseBlockManager without((std::string("HTTP/1.1 200 OK\r\n\r\n") + body).c_str());
        EXPECT_FALSE(PostedArchiveEntry(request, without)) << body;
    }
}
