#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EntryProperties.h"
#include "ResponseBlockManager.h"

namespace {

TEST(EntryProperties, TagsAreTrimmedAndEmptyOnesDropped) {
    struct Case {
        const char* text;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"", {}},
        {" , ,\t,", {}},
        {"one", {"one"}},
        {"  one ,two,  three  ", {"one", "two", "three"}},
        {"a,,b,", {"a", "b"}},
        {"inner blank, stays", {"inner blank", "stays"}},
        {" Café ,日記", {"Café", "日記"}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(SplitTags(test.text), test.tags) << test.text;
        EXPECT_EQ(SplitTags(JoinTags(test.tags)), test.tags) << test.text;
    }
    EXPECT_EQ(JoinTags({"a", "b c"}), "a, b c");
}

// Rows and properties meet by item id, whatever their order; each key's first pair counts, and
// keys numbered past their count or spelt otherwise are no rows.
TEST(EntryProperties, ReadsEachListedEntrysPropertiesAndSecurity) {
    const std::string reply =
        "HTTP/1.1 200 OK\r\n\r\n"
        "success\nOK\nevents_count\n3\n"
        "events_1_itemid\n7\n"
        "events_2_itemid\n9\nevents_2_security\nusemask\nevents_2_allowmask\n6\n"
        "events_2_security\nprivate\n"
        "events_3_itemid\n12\nevents_3_security\nprivate\nevents_3_allowmask\nx\n"
        "events_4_itemid\n13\n"
        "prop_count\n6\n"
        "prop_2_name\ntaglist\nprop_2_itemid\n7\nprop_2_value\n walks , lake,,\n"
        "prop_1_itemid\n7\nprop_1_name\nopt_backdated\nprop_1_value\n1\n"
        "prop_3_itemid\n9\nprop_3_name\nopt_screening\nprop_3_value\nF\n"
        "prop_4_itemid\n9\nprop_4_name\ncurrent_music\nprop_4_value\n\n"
        "prop_5_itemid\n9\nprop_5_name\nunknown_thing\nprop_5_value\nz\n"
        "prop_6_itemid\n30\nprop_6_name\nopt_nocomments\nprop_6_value\n1\n"
        "prop_7_itemid\n7\nprop_7_name\ncurrent_mood\nprop_7_value\npast the count\n"
        "prop_01_itemid\n7\nprop_01_name\npicture_keyword\nprop_01_value\nleading zero\n";
    ResponseBlockManager block(reply.c_str());
    EntryProperties first;
    first.tags = {"walks", "lake"};
    first.backdated = true;
    EntryProperties second;
    second.security = "usemask";
    second.allowMask = 6;
    second.screening = "F";
    EntryProperties third;
    third.security = "private";
    EntryProperties unlisted;
    unlisted.noComments = true;
    const std::map<int64, EntryProperties> expected = {
        {7, first}, {9, second}, {12, third}, {30, unlisted}};
    EXPECT_EQ(ReadEntryProperties(block), expected);
}

TEST(EntryProperties, AReplyWithoutCountsHasNone) {
    ResponseBlockManager block("HTTP/1.1 200 OK\r\n\r\nsuccess\nOK\nevents_1_itemid\n7\n");
    EXPECT_TRUE(ReadEntryProperties(block).empty());
}

}  // namespace
