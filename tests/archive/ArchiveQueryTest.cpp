/*
 * Checks how typed search text turns into a full-text query, including unclosed quotes, control
 * characters and broken UTF-8.
 */
#include <gtest/gtest.h>

#include "ArchiveQuery.h"

namespace {

TEST(ArchiveQuery, TypedWordsBecomeStartsOfWordsAndQuotedOnesPhrases) {
    // The typed text is a std::string because one case holds a zero byte, which would end a C
    // string after "la".
    struct Case {
        std::string typed;
        const char* query;
    };
    // Quoting makes a typed OR an ordinary word instead of an operator.
    const Case cases[] = {
        {"lake", "\"lake\"*"},
        {"  lake   trees ", "\"lake\"* AND \"trees\"*"},
        {"\"by the lake\"", "\"by the lake\""},
        {"\"by the la", "\"by the la\"*"},
        {"old \"by the\" lake", "\"old\"* AND \"by the\" AND \"lake\"*"},
        {"Müller", "\"Müller\"*"},
        {"rock'n'roll", "\"rock'n'roll\"*"},
        {"a*b OR c", "\"a*b\"* AND \"OR\"* AND \"c\"*"},
        {"- & ? \"\"", ""},
        {std::string("la\0ke\x01\x7F", 7), "\"la\"* AND \"ke\"*"},
        {"\xC4\"b\"", "\"b\""},
        {"caf\xC3\xA9 \xE2\x82", "\"caf\xC3\xA9\"*"},
        {"\xED\xA0\x80x \xC0\xAF", "\"x\"*"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ArchiveQuery::FromTyped(c.typed), c.query) << c.typed;
}

}  // namespace
