/*
 * Checks the list of keys and values that becomes a request body of the form
 * "key=value&key=value". Pairs are added with SetValue and read back one by one with GetValue or
 * all together through Body.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CommandBlockManager.h"

namespace {

std::string Body(const CommandBlockManager& block) {
    // The block hands over a new array, which the temporary pointer frees once the string has
    // copied it.
    return std::unique_ptr<char[]>(block.GetCommandBlock()).get();
}

TEST(CommandBlock, RendersPairsInTheOrderTheyWereSet) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> pairs;
        const char* body;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"mode", "login"}}, "mode=login"},
        {{{"mode", "getfriends"}, {"ver", "1"}}, "mode=getfriends&ver=1"},
        {{{"mode", "login"}, {"ver", "1"}, {"mode", "getmoods"}}, "ver=1&mode=getmoods"},
        {{{"a", ""}, {"b", "x=y&z"}}, "a=&b=x=y&z"},
    };
    for (const Case& c : cases) {
        CommandBlockManager block;
        // Setting a key again moves it to the end: mode, ver, mode gives "ver=1&mode=getmoods".
        for (const auto& [key, value] : c.pairs) block.SetValue(key, value, false);
        EXPECT_EQ(Body(block), c.body);
    }
}

TEST(CommandBlock, EncodeFlagStoresTheEncodedValue) {
    CommandBlockManager block;
    block.SetValue("event", "a&b=c%d+e f\xC3", true);
    EXPECT_EQ(Body(block), "event=a%26b%3Dc%25d%2Be%20f%C3");
    EXPECT_STREQ(block.GetValue("event", false), "a%26b%3Dc%25d%2Be%20f%C3");
    // The decoded form is an array the caller must free; the stored form above is not.
    std::unique_ptr<char[]> decoded(block.GetValue("event", true));
    EXPECT_STREQ(decoded.get(), "a&b=c%d+e f\xC3");
}

TEST(CommandBlock, HasAndRemoveFindTheExactKey) {
    CommandBlockManager block;
    block.SetValue("user", "x", false);
    block.SetValue("username", "y", false);
    EXPECT_TRUE(block.HasValue("user"));
    EXPECT_FALSE(block.HasValue("use"));
    EXPECT_TRUE(block.RemoveValue("user"));
    EXPECT_FALSE(block.RemoveValue("user"));
    EXPECT_FALSE(block.HasValue("user"));
    EXPECT_EQ(block.GetValue("user", false), nullptr);
    EXPECT_EQ(Body(block), "username=y");
}

}  // namespace
