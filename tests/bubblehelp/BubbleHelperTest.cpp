/*
 * Checks the help texts, the enabled flag and the single-instance rule of BubbleHelper without an
 * application or a window. Fake view addresses serve as keys for setting, replacing, removing and
 * reading texts, also from several threads at once. Each test makes its own helper and lets it go
 * at its end, because a second live instance stops the program.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BubbleHelper.h"

namespace {

// The registry uses views as keys only and never dereferences them, so distinct addresses do.
struct FakeViews {
    // Eight bytes give eight distinct addresses, so the index must stay within 0 to 7.
    char storage[8];
    BView* operator[](int index) { return reinterpret_cast<BView*>(&storage[index]); }
};

}  // namespace

TEST(BubbleHelper, KeepsItsOwnCopyAndReplacesOrRemovesIt) {
    BubbleHelper helper;
    FakeViews views;
    char text[] = "Who should be allowed to see this post?";
    helper.SetHelp(views[0], text);
    std::strcpy(text, "changed by the caller");
    ASSERT_NE(helper.GetHelp(views[0]), nullptr);
    EXPECT_STREQ(helper.GetHelp(views[0]), "Who should be allowed to see this post?");
    EXPECT_EQ(helper.GetHelp(views[1]), nullptr);

    helper.SetHelp(views[0], "second");
    EXPECT_STREQ(helper.GetHelp(views[0]), "second");
    helper.SetHelp(views[0], nullptr);
    EXPECT_EQ(helper.GetHelp(views[0]), nullptr);

    helper.SetHelp(nullptr, "ignored");
    EXPECT_EQ(helper.GetHelp(nullptr), nullptr);
}

TEST(BubbleHelper, ATextStaysValidWhileOtherViewsChange) {
    BubbleHelper helper;
    FakeViews views;
    // Short texts live inside their string object, so moving an entry would move them.
    helper.SetHelp(views[0], "a");
    helper.SetHelp(views[1], "b");
    helper.SetHelp(views[2], "c");
    const char* kept = helper.GetHelp(views[2]);
    helper.SetHelp(views[0], nullptr);
    helper.SetHelp(views[1], "bb");
    for (int i = 3; i < 8; i++) helper.SetHelp(views[i], "more");
    // The address itself must be unchanged after a removal, a replacement and five additions
    // around it.
    EXPECT_EQ(helper.GetHelp(views[2]), kept);
    EXPECT_STREQ(kept, "c");
}

TEST(BubbleHelper, EnableHelpSwitchesTheFlag) {
    BubbleHelper helper;
    EXPECT_TRUE(helper.IsEnabled());
    helper.EnableHelp(false);
    EXPECT_FALSE(helper.IsEnabled());
    helper.EnableHelp(true);
    EXPECT_TRUE(helper.IsEnabled());
}

TEST(BubbleHelper, ThreadsMaySetAndReadAtOnce) {
    BubbleHelper helper;
    FakeViews views;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&helper, &views, t] {
            for (int i = 0; i < 500; i++) {
                helper.SetHelp(views[t], std::to_string(i).c_str());
                // The pointer is not read: the neighbouring thread may replace that text at any
                // moment.
                helper.GetHelp(views[(t + 1) % 4]);
                helper.EnableHelp(i % 2 == 0);
            }
            helper.SetHelp(views[t], "done");
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Each view is written by one thread only, whose last text is "done", so the outcome does not
    // depend on timing.
    for (int t = 0; t < 4; t++) EXPECT_STREQ(helper.GetHelp(views[t]), "done");
}

TEST(BubbleHelperDeathTest, ASecondInstanceStopsTheProgramWithTheMessage) {
    // This style runs the test program afresh for the dying statement instead of only forking,
    // which matters once earlier tests have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BubbleHelper first;
            BubbleHelper second;
        },
        "only one BubbleHelper instance allowed/necessary");
    // One after the other is fine.
    { BubbleHelper again; }
    BubbleHelper last;
    EXPECT_TRUE(last.IsEnabled());
}
