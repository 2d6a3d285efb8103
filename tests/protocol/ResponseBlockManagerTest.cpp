#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ResponseBlockManager.h"

namespace {

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";

using Expected = std::vector<std::pair<const char*, std::optional<std::string>>>;

void ExpectValue(ResponseBlockManager& block, const char* key,
                 const std::optional<std::string>& value, const std::string& reply) {
    const char* found = block.GetValue(key, false);
    if (value)
        EXPECT_STREQ(found, value->c_str()) << key << " in " << reply;
    else
        EXPECT_EQ(found, nullptr) << key << " in " << reply;
}

// Every key is looked up both as a block's first lookup and as a later one, which find pairs
// in different ways.
void ExpectPairs(const std::string& reply, const Expected& expected, int32_t count) {
    ResponseBlockManager block(reply.c_str());
    EXPECT_EQ(block.CountPairs(), count) << reply;
    for (const auto& [key, value] : expected) {
        ResponseBlockManager fresh(reply.c_str());
        ExpectValue(fresh, key, value, reply);
        ExpectValue(block, key, value, reply);
        ExpectValue(block, key, value, reply);
    }
}

TEST(ResponseBlock, PairsAlternateLinesOfTheBody) {
    ExpectPairs(kHead + "success\nOK\nfriend_count\n1\n",
                {{"success", "OK"}, {"friend_count", "1"}}, 2);
}

TEST(ResponseBlock, EmptyLineIsAnEmptyValueAndKeepsThePairing) {
    ExpectPairs(kHead + "success\nOK\nevents_1_event\n\nevents_2_itemid\n7\n",
                {{"success", "OK"}, {"events_1_event", ""}, {"events_2_itemid", "7"}}, 3);
    // An empty line where a key belongs is an empty key.
    ExpectPairs(kHead + "\nx\nsuccess\nOK\n", {{"", "x"}, {"success", "OK"}}, 2);
}

TEST(ResponseBlock, LastKeyWithoutValueLineHasNone) {
    ExpectPairs(kHead + "success\nOK\nname", {{"success", "OK"}, {"name", std::nullopt}}, 2);
}

TEST(ResponseBlock, RepeatedKeyGivesTheFirstValue) {
    ExpectPairs(kHead + "k\nfirst\nk\nsecond\n", {{"k", "first"}}, 2);
}

TEST(ResponseBlock, WithoutHeaderEndThereAreNoPairs) {
    // Single newlines only: no empty line ends the header, so the success line is not taken for a
    // key.
    ExpectPairs("HTTP/1.1 200 OK\nsuccess\nOK\n", {{"success", std::nullopt}}, 0);
    ExpectPairs("", {{"success", std::nullopt}}, 0);
    ResponseBlockManager none(nullptr);
    EXPECT_EQ(none.CountPairs(), 0);
}

TEST(ResponseBlock, LinesEndInCrLfOrLfAndTheStatusIsNotExamined) {
    ExpectPairs(
        "HTTP/1.1 500 Oops\r\nContent-Length: 3\r\n\r\nsuccess\r\nOK\r\nname\nKim\r\n\r\nx\n",
        {{"success", "OK"}, {"name", "Kim"}, {"", "x"}, {"success\r", std::nullopt}}, 3);
    // A CR inside a line stays; only the one before the LF is the line end.
    ExpectPairs(kHead + "k\na\rb\r\r\n", {{"k", "a\rb\r"}}, 1);
    // Headers ended by bare LFs, as a script's raw output has them.
    ExpectPairs("HTTP/1.1 200 OK\nContent-Type: text/plain\n\nsuccess\nOK\n", {{"success", "OK"}},
                1);
}

TEST(ResponseBlock, ChunkedBodyIsPairedWithoutItsChunkFraming) {
    // Chunk boundaries fall inside keys and values.
    const std::string reply =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        "5\r\nsucce\r\n6;x=1\r\nss\nOK\n\r\nc\r\nfriend_count\r\n3\r\n\n1\n\r\n0\r\n\r\n";
    // The chunks of 5, 6, 12 and 3 bytes join to success, OK, friend_count and 1. The size line
    // "5" must not turn up as a key.
    ExpectPairs(reply, {{"success", "OK"}, {"friend_count", "1"}, {"5", std::nullopt}}, 2);
}

TEST(ResponseBlock, DecodeFlagGivesANewDecodedCopy) {
    const std::string reply = kHead + "events_1_event\nHello+there%21\n";
    ResponseBlockManager block(reply.c_str());
    EXPECT_STREQ(block.GetValue("events_1_event", false), "Hello+there%21");
    // With the flag set the caller owns the returned array and has to release it with delete[].
    std::unique_ptr<char[]> decoded(block.GetValue("events_1_event", true));
    EXPECT_STREQ(decoded.get(), "Hello there!");
    EXPECT_EQ(block.GetValue("missing", true), nullptr);
}

}  // namespace
