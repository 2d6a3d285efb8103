// Bubble help in the program itself, on an X server of the test's own: the user types in the
// Post Options window's "Music:" field, rests the pointer on "Other:", and the bubble with that
// field's help comes up over "Music:" without taking the typing away from it. A picture of the
// screen goes into the build folder for a person to look at.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "AppHarness.h"
#include "BTextControl.h"
#include "BubbleHelper.h"
#include "DLPostOptionsWindow.h"
#include "DLPostOptionsWindowMainView.h"
#include "MessageCodes.h"
#include "WindowSnapshot.h"
#include "XServerTools.h"

namespace {

constexpr char kOtherHelp[] = "Enter your mood here if it is not listed in the menu to the left";

// A point inside the control's text field, on the screen.
BPoint InField(BTextControl* control) {
    BAutolock lock(control->Window());
    BRect bounds = control->Bounds();
    return control->ConvertToScreen(
        BPoint(control->Divider() + 20, std::floor((bounds.top + bounds.bottom) / 2)));
}

std::string TextOf(BTextControl* control) {
    BAutolock lock(control->Window());
    return control->Text();
}

}  // namespace

TEST(BubbleInTheProgram, ABubbleOverTheMusicFieldLeavesTheTypingThere) {
    AppHarness::FreshConfigDirectory();
    AppHarness harness;
    harness.Start();
    DLPostOptionsWindow* window = harness.App()->PostOptionsWindow();
    auto* music = dynamic_cast<BTextControl*>(window->MainView()->FindView("tc"));
    auto* other = dynamic_cast<BTextControl*>(window->MainView()->FindView("otherMood"));
    ASSERT_NE(music, nullptr);
    ASSERT_NE(other, nullptr);
    harness.Post(kMsgShowPostOptions);
    ASSERT_TRUE(WaitUpToAMinute([&] { return IsExposed(window) && window->IsActive(); }));

    BPoint typing = InField(music);
    ASSERT_TRUE(RunTool(
        {"xdotool", "mousemove", "--sync", Number(typing.x), Number(typing.y), "click", "1"}));
    ASSERT_TRUE(RunTool({"xdotool", "type", "--delay", "20", "Night drive"}));
    ASSERT_TRUE(WaitUpToAMinute([&] { return TextOf(music) == "Night drive"; })) << TextOf(music);

    BubbleHelper* help = harness.App()->BubbleHelp();
    BPoint resting = InField(other);
    ASSERT_TRUE(RunTool({"xdotool", "mousemove", Number(resting.x), Number(resting.y)}));
    ASSERT_TRUE(WaitUpToAMinute([&] { return help->LastActivity().showing; }));
    BubbleHelper::Activity shown = help->LastActivity();
    EXPECT_EQ(shown.text, kOtherHelp);
    BRect musicOnScreen;
    {
        BAutolock lock(window);
        musicOnScreen = music->ConvertToScreen(music->Bounds());
    }
    EXPECT_TRUE(shown.frame.Intersects(musicOnScreen)) << "the bubble is not over \"Music:\"";

    // The field keeps the keyboard while the bubble is up.
    ASSERT_TRUE(RunTool({"xdotool", "type", "--delay", "20", " song"}));
    EXPECT_TRUE(WaitUpToAMinute([&] { return TextOf(music) == "Night drive song"; }))
        << TextOf(music);
    EXPECT_EQ(TextOf(other), "");
    EXPECT_TRUE(window->IsActive());
    EXPECT_TRUE(help->LastActivity().showing);

    const char* directory = getenv("QB_SHOTS_DIR");
    std::string shots = directory != nullptr ? directory : ".";
    std::filesystem::create_directories(shots);
    BPoint inside(shown.frame.left + 1, shown.frame.top + 1);
    EXPECT_TRUE(WaitUpToAMinute([&] { return ScreenPixel(inside) == make_color(240, 240, 100); }));
    EXPECT_TRUE(HasDarkPixel(shown.frame));
    EXPECT_EQ(WindowSnapshot::SaveScreenPng((shots + "/bubble-over-music.png").c_str()), B_OK);
    harness.Quit();
}
