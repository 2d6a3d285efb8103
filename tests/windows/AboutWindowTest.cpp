/*
 * Checks the About window's centring arithmetic on plain rectangles, then the built window and its
 * behaviour with real widgets. The arithmetic test calls a static method and needs no application
 * or window; the other tests share a fixture that makes both afresh for each test. Views are read
 * under the window's lock, while clicks run on the GUI thread with the lock released, so the
 * window can handle them.
 */
#include <QPushButton>
#include <QTest>

#include "BButton.h"
#include "BFont.h"
#include "BStringView.h"
#include "DLAboutMainView.h"
#include "DLAboutWindow.h"
#include "DLIconView.h"
#include "GuiThread.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowsTestSupport.h"

namespace {

class AboutWindowTest : public testing::Test {
protected:
    void SetUp() override {
        RegisterAppResources();
        window = new DLAboutWindow;
    }
    // Runs before the fixture's members are destroyed, so the window goes while the application
    // still exists.
    void TearDown() override { QuitWindow(window); }

    RunningApp app;
    DLAboutWindow* window = nullptr;
};

}  // namespace

TEST(AboutWindowCentring, HalvesRoundTowardZeroInWholePixels) {
    struct Row {
        BRect screen;
        BRect window;
        BPoint origin;
    };
    const BRect about(100, 295, 411, 464);
    // Each half is cut to a whole number before the subtraction: 1023 / 2 - 311 / 2 is 511 - 155 =
    // 356. The fractional row tells this from halving the difference, since (1024 - 311) / 2 would
    // give 356 and not 357.
    const Row rows[] = {
        {BRect(0, 0, 1023, 767), about, BPoint(356, 299)},
        {BRect(0, 0, 639, 479), about, BPoint(164, 155)},
        // Fractional sizes round up before halving: 1024 / 2 - 311 / 2.
        {BRect(0, 0, 1023.2f, 767), BRect(0, 0, 310.5f, 169), BPoint(357, 299)},
        // A window larger than the screen goes above and left of it.
        {BRect(0, 0, 199, 99), about, BPoint(-56, -35)},
    };
    for (const Row& row : rows) {
        BPoint origin = DLAboutWindow::CenteredOrigin(row.screen, row.window);
        EXPECT_EQ(origin.x, row.origin.x);
        EXPECT_EQ(origin.y, row.origin.y);
    }
}

// The test screen is 1024 x 768.
TEST_F(AboutWindowTest, IsCentredOnItsScreenAndBuiltAsTheTableSays) {
    EXPECT_TRUE(window->IsHidden());
    // The centred origin plus the window's size of 311 by 169: 356 + 311 = 667 and 299 + 169 =
    // 468.
    EXPECT_EQ(window->Frame(), BRect(356, 299, 667, 468));
    EXPECT_STREQ(window->Title(), "About Quillbeam v1.61");
    EXPECT_EQ(window->Look(), B_TITLED_WINDOW_LOOK);
    EXPECT_EQ(window->Flags(), 0u);
    float minWidth, maxWidth, minHeight, maxHeight;
    window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    EXPECT_EQ(minWidth, 0);
    EXPECT_EQ(maxWidth, 1000);
    EXPECT_EQ(minHeight, 0);
    EXPECT_EQ(maxHeight, 1000);

    BAutolock lock(window);
    DLAboutMainView* main = window->MainView();
    EXPECT_EQ(window->ChildAt(0), main);
    ExpectView(main,
               {"View", BRect(1, 0, 312, 169), B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE});
    constexpr uint32 kFlags = B_WILL_DRAW | B_NAVIGABLE;
    ExpectChildren(
        main, {
                  {"View", BRect(9, 10, 42, 43), B_FOLLOW_LEFT | B_FOLLOW_TOP, kFlags},
                  {"TitleString", BRect(52, 10, 250, 43), B_FOLLOW_LEFT | B_FOLLOW_TOP, kFlags},
                  {"OKButton", BRect(261, 136, 301, 160), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kFlags},
              });
    BStringView* title = main->TitleString();
    EXPECT_STREQ(title->Text(), "Quillbeam v1.61");
    BFont font;
    title->GetFont(&font);
    BFont expected(be_plain_font);
    expected.SetSize(20);
    EXPECT_EQ(font, expected);

    // The cast is unchecked and relies on the child order asserted above: icon, title, button.
    auto* ok = static_cast<BButton*>(main->ChildAt(2));
    EXPECT_STREQ(ok->Label(), "OK");
    EXPECT_EQ(ok->Command(), B_QUIT_REQUESTED);

    auto* icon = static_cast<DLIconView*>(main->ChildAt(0));
    ASSERT_NE(icon->Icon(), nullptr);
    EXPECT_EQ(icon->Icon()->Bounds(), BRect(0, 0, 32, 32));
}

// "OK" only hides the window; shown again, it is the same window where it was last.
TEST_F(AboutWindowTest, OkHidesItAndItComesBackWhereItWas) {
    window->Show();
    std::string path = SnapshotPath("about");
    ASSERT_EQ(WindowSnapshot::SavePng(window, path.c_str()), B_OK);

    // Away from the centred origin (356, 299), so that centring again on the second Show would be
    // noticed.
    window->MoveTo(50, 60);
    // The lock ends with the lambda; held across the click, it would keep the window from handling
    // it.
    BButton* ok = [&] {
        BAutolock lock(window);
        return static_cast<BButton*>(window->MainView()->ChildAt(2));
    }();
    GuiThread::Call(
        [widget = ok->_Widget()] { QTest::mouseClick(widget->Content(), Qt::LeftButton); });
    ASSERT_TRUE(WaitUntil([&] { return window->IsHidden(); }));
    window->Show();
    EXPECT_FALSE(window->IsHidden());
    EXPECT_EQ(window->Frame().LeftTop(), BPoint(50, 60));
    EXPECT_TRUE(app.log.Codes().empty());
}
