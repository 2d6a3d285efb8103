/*
 * Checks, with pairs of input and expected result, how subjects and names become file names:
 * slugs, safe names and names kept apart.
 */
#include <gtest/gtest.h>

#include "ExportNames.h"

namespace {

// Slugs end at 60 characters, and a hyphen left at the cut goes too: 59 letters and " bcd" give
// 59.
TEST(ExportNames, SlugsAreShortLowerCaseAscii) {
    const std::pair<std::string, std::string> cases[] = {
        {"Hello, World!", "hello-world"},
        {"  --Already--slugged--  ", "already-slugged"},
        {"He said \"no\": 100% \xF0\x9F\x98\x80", "he-said-no-100"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", ""},
        {"", ""},
        {"../../etc/passwd", "etc-passwd"},
        {std::string(70, 'a'), std::string(60, 'a')},
        {std::string(59, 'a') + " bcd", std::string(59, 'a')},
    };
    for (const auto& [subject, slug] : cases) EXPECT_EQ(Slug(subject), slug) << subject;
}

// Reserved device names count with an extension as well. The last case would be 101 bytes, and the
// cut drops the two-byte character whole.
TEST(ExportNames, SafeNamesPassEveryFileSystem) {
    const std::pair<std::string, std::string> cases[] = {
        {"alice", "alice"},
        {"a/b\\c", "a_b_c"},
        {"tab\there\x01", "tab_here_"},
        {"what?<>:\"|*", "what_______"},
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Com1", "_Com1"},
        {"lpt9.log", "_lpt9.log"},
        {"com10", "com10"},
        {"console", "console"},
        {"..", "_"},
        {".hidden", "_.hidden"},
        {"trailing. . ", "trailing"},
        {"", "_"},
        {std::string(99, 'a') + "\xC3\xA9", std::string(99, 'a')},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(SafeName(name), safe) << name;
}

// A numbered name is taken like any other, so asking for alice-2 afterwards gives alice-2-2.
TEST(ExportNames, UniqueNamesDifferBeyondCase) {
    UniqueNames names;
    EXPECT_EQ(names.Take("Alice"), "Alice");
    EXPECT_EQ(names.Take("alice"), "alice-2");
    EXPECT_EQ(names.Take("ALICE"), "ALICE-3");
    EXPECT_EQ(names.Take("alice-2"), "alice-2-2");
    EXPECT_EQ(names.Take("bob"), "bob");
}

}  // namespace
