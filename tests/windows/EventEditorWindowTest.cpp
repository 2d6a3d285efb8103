// The Event Editor's views as the window builds them, and how they follow a resize. What the
// editor fetches and saves is tested against the journal test server in tests/app.
#include <QGuiApplication>
#include <cmath>
#include <string>
#include <vector>

#include "BButton.h"
#include "BCheckBox.h"
#include "BFont.h"
#include "BMenu.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BScrollView.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "DLEventEditor.h"
#include "GuiThread.h"
#include "MessageCodes.h"
#include "WindowSnapshot.h"
#include "WindowsTestSupport.h"

namespace {

constexpr uint32 kTopLeft = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kBottomLeft = B_FOLLOW_LEFT | B_FOLLOW_BOTTOM;

// The background view's children, in the order they are added, after the window grew by
// dw x dh: the text area grows, the subject widens, the buttons keep the bottom-right corner,
// and the entry's options below them keep the bottom.
std::vector<ViewRow> EditorChildren(float dw, float dh) {
    constexpr uint32 kCorner = B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM;
    return {
        // The scroll view wraps the text view (11, 81, 370, 172) with a fancy border and a
        // vertical bar.
        {"View", BRect(9, 79, 386 + dw, 174 + dh), B_FOLLOW_ALL_SIDES, kFlags},
        {"Button", BRect(318 + dw, 186 + dh, 382 + dw, 208 + dh), kCorner, kFlags},
        {"Button", BRect(240 + dw, 185 + dh, 304 + dw, 208 + dh), kCorner, kFlags},
        {"tc", BRect(8, 46, 386 + dw, 65), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, kFlags},
        {"tc", BRect(8, 12, 86, 31), kTopLeft, kFlags},
        {"tc", BRect(82, 12, 151, 31), kTopLeft, kFlags},
        {"tc", BRect(145, 12, 217, 31), kTopLeft, kFlags},
        {"StringView", BRect(72, 15, 82, 28), kTopLeft, kFlags},
        {"StringView", BRect(134, 15, 145, 28), kTopLeft, kFlags},
        {"tc", BRect(222, 12, 279, 31), kTopLeft, kFlags},
        {"tc", BRect(278, 12, 336, 31), kTopLeft, kFlags},
        {"tc", BRect(331, 12, 387, 31), kTopLeft, kFlags},
        {"StringView", BRect(266, 15, 277, 28), kTopLeft, kFlags},
        {"StringView", BRect(318, 15, 330, 28), kTopLeft, kFlags},
        {"tc", BRect(8, 224 + dh, 386 + dw, 243 + dh), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
         kFlags},
        {"commentsField", BRect(8, 250 + dh, 260, 269 + dh), kBottomLeft, kFlags},
        {"backdateBox", BRect(272, 250 + dh, 386, 269 + dh), kBottomLeft, kFlags},
        {"securityField", BRect(8, 276 + dh, 260, 295 + dh), kBottomLeft, kFlags},
        {"deleteButton", BRect(318 + dw, 275 + dh, 382 + dw, 297 + dh), kCorner, kFlags},
    };
}

class EventEditorWindowTest : public testing::Test {
protected:
    void SetUp() override { window = new DLEventEditor(nullptr); }
    void TearDown() override { QuitWindow(window); }

    BView* Background() const { return window->ChildAt(0); }
    BTextView* Text() const {
        return static_cast<BTextView*>(
            static_cast<BScrollView*>(Background()->ChildAt(0))->Target());
    }

    RunningApp app;
    DLEventEditor* window = nullptr;
};

}  // namespace

TEST_F(EventEditorWindowTest, IsBuiltAsTheTableSays) {
    BAutolock lock(window);
    EXPECT_EQ(Background()->ViewColor(), (rgb_color{219, 219, 219, 255}));
    ExpectChildren(Background(), EditorChildren(0, 0));

    auto* scroll = static_cast<BScrollView*>(Background()->ChildAt(0));
    EXPECT_TRUE(scroll->HasScrollBar(B_VERTICAL));
    EXPECT_FALSE(scroll->HasScrollBar(B_HORIZONTAL));
    EXPECT_EQ(scroll->Border(), B_FANCY_BORDER);
    BTextView* text = Text();
    ExpectView(text, {"View", BRect(2, 2, 361, 93), B_FOLLOW_ALL_SIDES,
                      B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW});
    EXPECT_EQ(text->ConvertToScreen(text->Bounds()),
              Background()->ConvertToScreen(BRect(11, 81, 370, 172)));
    EXPECT_EQ(text->TextRect(), text->Bounds());
    EXPECT_STREQ(text->Text(), "");
    BFont font, expected(be_plain_font);
    text->GetFontAndColor(&font, nullptr);
    expected.SetSize(13);
    EXPECT_EQ(font, expected);

    const std::pair<int32, std::pair<const char*, uint32>> buttons[] = {
        {1, {"Save", kMsgSaveEvent}},
        {2, {"Cancel", kMsgCancelEdit}},
        {18, {"Delete", kMsgDeleteEvent}}};
    for (const auto& [index, expected] : buttons) {
        auto* button = static_cast<BButton*>(Background()->ChildAt(index));
        SCOPED_TRACE(expected.first);
        EXPECT_STREQ(button->Label(), expected.first);
        EXPECT_EQ(button->Command(), expected.second);
        BLooper* looper = nullptr;
        button->Target(&looper);
        EXPECT_EQ(looper, window);
    }
    // Nothing has been fetched, so there is nothing to save or delete yet.
    EXPECT_FALSE(static_cast<BButton*>(Background()->ChildAt(1))->IsEnabled());
    EXPECT_FALSE(static_cast<BButton*>(Background()->ChildAt(18))->IsEnabled());

    const std::pair<const char*, float> fields[] = {{"Subject", 40}, {"Month", 30}, {"Day", 20},
                                                    {"Year", 25},    {"H", 10},     {"M", 10},
                                                    {"S", 10},       {"Tags", 40}};
    const int32 fieldIndexes[] = {3, 4, 5, 6, 9, 10, 11, 14};
    for (int32 i = 0; i < 8; i++) {
        auto* field = static_cast<BTextControl*>(Background()->ChildAt(fieldIndexes[i]));
        SCOPED_TRACE(fields[i].first);
        EXPECT_STREQ(field->Label(), fields[i].first);
        // As given, unless this system's font needs more room for the label.
        const float labelWidth = field->StringWidth(field->Label());
        if (labelWidth <= fields[i].second) {
            EXPECT_EQ(field->Divider(), fields[i].second);
        } else {
            EXPECT_EQ(field->Divider(), std::ceil(labelWidth) + 2);
        }
        EXPECT_STREQ(field->Text(), "");
        EXPECT_EQ(field->Command(), kMsgNothing);
    }
    // The options' menus show their first choice, and name themselves by their labels; the
    // friend groups' submenu is empty until a log-on fills it.
    const std::pair<int32, std::vector<std::string>> menus[] = {
        {15, {"Allowed", "Disabled", "Screened from non-friends", "Screened from everyone"}},
        {17, {"Public", "Private", "Friends Only", "", "Friend Groups"}}};
    for (const auto& [index, labels] : menus) {
        auto* field = static_cast<BMenuField*>(Background()->ChildAt(index));
        std::vector<std::string> items;
        for (int32 i = 0; i < field->Menu()->CountItems(); i++)
            items.push_back(field->Menu()->ItemAt(i)->Label());
        EXPECT_EQ(items, labels);
        EXPECT_EQ(field->Menu()->FindMarked(), field->Menu()->ItemAt(0));
        EXPECT_STREQ(field->Label(), index == 15 ? "Comments" : "Security");
    }
    auto* backdate = static_cast<BCheckBox*>(Background()->ChildAt(16));
    EXPECT_STREQ(backdate->Label(), "Backdate");
    EXPECT_EQ(backdate->Value(), B_CONTROL_OFF);
    const std::pair<int32, const char*> separators[] = {{7, "/"}, {8, "/"}, {12, ":"}, {13, ":"}};
    for (const auto& [index, text] : separators) {
        auto* separator = static_cast<BStringView*>(Background()->ChildAt(index));
        EXPECT_STREQ(separator->Text(), text);
        EXPECT_EQ(separator->Alignment(), B_ALIGN_RIGHT);
    }
}

TEST_F(EventEditorWindowTest, TheTextAreaGrowsWithTheWindowAndItsTextRectFollows) {
    window->Show();
    window->ResizeTo(600, 400);
    ASSERT_TRUE(WaitForViewsToFollow(window, 600, 400));
    // FrameResized runs after the views followed.
    ASSERT_TRUE(WaitUntil([&] {
        BAutolock lock(window);
        return Text()->TextRect() == BRect(0, 0, 564, 184);
    }));
    {
        BAutolock lock(window);
        ExpectChildren(Background(), EditorChildren(205, 93));
        EXPECT_EQ(Text()->Bounds(), BRect(0, 0, 564, 184));
    }
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath("event-editor-resized").c_str()), B_OK);
}

// A picture of the options filled in, at the scale the test runs at (also run at twice the scale,
// tests/windows/CMakeLists.txt): labels, menus and the box must stay tidy on either.
TEST_F(EventEditorWindowTest, TheOptionsStandTidilyBelowTheEntry) {
    {
        BAutolock lock(window);
        static_cast<BTextControl*>(Background()->ChildAt(3))->SetText("Swans on the lake");
        Text()->SetText("The swans came back to the lake today.");
        static_cast<BTextControl*>(Background()->ChildAt(14))->SetText("birds, lake, winter");
        auto* comments = static_cast<BMenuField*>(Background()->ChildAt(15));
        comments->Menu()->ItemAt(2)->SetMarked(true);
        static_cast<BCheckBox*>(Background()->ChildAt(16))->SetValue(B_CONTROL_ON);
        static_cast<BMenuField*>(Background()->ChildAt(17))->Menu()->ItemAt(2)->SetMarked(true);
    }
    window->Show();
    const double scale = GuiThread::Call([] { return qGuiApp->devicePixelRatio(); });
    const std::string name = scale > 1.5 ? "event-editor-options-2x" : "event-editor-options";
    ASSERT_EQ(WindowSnapshot::SavePng(window, SnapshotPath(name.c_str()).c_str()), B_OK);
}
