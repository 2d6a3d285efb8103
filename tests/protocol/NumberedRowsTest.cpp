#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "NumberedRows.h"
#include "ResponseBlockManager.h"

namespace {

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";

// The rows are read in the numbers' order, whatever the pairs' order, each from its key's first
// pair; only keys spelt as prefix, number and suffix exactly count, numbers 1 to count.
TEST(NumberedRows, ValuesComeInNumberOrderFromEachKeysFirstPair) {
    struct Case {
        const char* body;
        int32 count;
        std::vector<std::string_view> expected;
    };
    const Case cases[] = {
        {"friend_2_user\nbob\nfriend_1_user\nalice\n", 2, {"alice", "bob"}},
        {"friend_1_user\nfirst\nfriend_1_user\nsecond\n", 1, {"first"}},
        // Row 2 is missing; row 4 is past the count.
        {"friend_3_user\nc\nfriend_1_user\na\nfriend_4_user\nd\n", 3, {"a", "c"}},
        // Leading zeros, signs, spaces, other suffixes and an empty number name no row.
        {"friend_01_user\nx\nfriend_+1_user\nx\nfriend_ 1_user\nx\nfriend_1_name\nx\n"
         "friend__user\nx\nfriend_1_userx\nx\nfriend_0_user\nx\nfriend_1_user\n\n",
         1,
         {""}},
        // A last key without a value line gives no row.
        {"friend_1_user\na\nfriend_2_user", 2, {"a"}},
        {"friend_1_user\na\n", 0, {}},
        {"friend_10_user\nj\nfriend_1_user\na\n", 10, {"a", "j"}},
    };
    for (const Case& test : cases) {
        const std::string reply = kHead + test.body;
        ResponseBlockManager block(reply.c_str());
        EXPECT_EQ(ReadNumberedValues(block, test.count, "friend_", "_user"), test.expected)
            << test.body;
    }
}

}  // namespace
