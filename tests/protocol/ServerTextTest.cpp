#include <gtest/gtest.h>

#include <string>

#include "ServerText.h"

TEST(ServerText, DirectionControlsAreNeutralisedAndAllElseKept) {
    const std::string replaced = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Kim", "Kim"},
        {"\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee",
         replaced + "a" + replaced + "b" + replaced + "c" + replaced + "d" + replaced + "e"},
        {"\u2066\u2067\u2068\u2069", replaced + replaced + replaced + replaced},
        // Neighbours of the ranges, marks that only hint a direction, and other scripts stay.
        {"\u2029\u202F\u2065\u206A\u200F\u05D0", "\u2029\u202F\u2065\u206A\u200F\u05D0"},
        // Bytes that are not UTF-8 stay as they are, also where they look like half a control.
        {"\xE2\x80", "\xE2\x80"},
        {"a\xFF\xE2\x80\xAE", "a\xFF" + replaced},
    };
    for (const Case& c : cases) EXPECT_EQ(NeutraliseBidiControls(c.text), c.shown) << c.text;
}

TEST(ServerText, InvalidUtf8BytesAreCountedOneByOne) {
    const std::pair<std::string, size_t> cases[] = {
        {"", 0},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", 0},
        {"caf\xE9", 1},
        {"\xFF\xFE", 2},
        // A lead byte whose sequence is cut short, overlong forms, surrogates, beyond U+10FFFF.
        {"\xE2\x82", 2},
        {"\xC0\xAF", 2},
        {"\xED\xA0\x80", 3},
        {"\xF4\x90\x80\x80", 4},
    };
    for (const auto& [text, count] : cases) EXPECT_EQ(InvalidUtf8Bytes(text), count) << text;
}
