#include <gtest/gtest.h>

#include "ArchiveQuery.h"

namespace {

TEST(ArchiveQuery, TypedWordsBecomeStartsOfWordsAndQuotedOnesPhrases) {
    struct Case {
        const char* typed;
        const char* query;
    };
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
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ArchiveQuery::FromTyped(c.typed), c.query) << c.typed;
}

}  // namespace
