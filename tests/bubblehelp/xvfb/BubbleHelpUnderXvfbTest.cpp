// Bubble help on a real X server (1024 x 768), driven through the server's own pointer with
// xdotool: a small application with nested views, a fresh application and helper for each
// test. Delays are read from what the helper records (its polls, and the times a bubble came and
// went), never from a tight clock; the waits for them are generous.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BApplication.h"
#include "BAutolock.h"
#include "BScreen.h"
#include "BView.h"
#include "BWindow.h"
#include "BubbleHelper.h"
#include "GuiThread.h"
#include "Latch.h"
#include "ThreadNames.h"
#include "WindowSnapshot.h"
#include "XServerTools.h"

namespace {

constexpr char kSignature[] = "application/x-vnd.qb-bubble-help-test";
constexpr char kOuterHelp[] = "Outer help";
constexpr char kLongHelp[] = "A help text of exactly forty-five characters.";
constexpr char kShortHelp[] = "Short";
constexpr char kEdgeHelp[] = "Help near the edges";
constexpr char kHiddenHelp[] = "Hidden help";
// Far from every window of the test.
constexpr BPoint kAway(900, 40);

// The test's windows:
//   "Nested" at (100, 100): outer (help) holding inner (none); bare (none); long and short
//   (help); a hidden view with help.
//   "Cover" at (200, 200), hidden until a test shows it over the short view.
//   "Edge" in the screen's bottom-right corner, one view with help.
class BubbleTestApp : public BApplication {
public:
    BubbleTestApp() : BApplication(kSignature, B_MULTIPLE_LAUNCH), fHelp(new BubbleHelper) {
        fHelp->EnableHelp(true);
    }
    ~BubbleTestApp() override { fHelp.reset(); }

    void ReadyToRun() override {
        nested = new BWindow(BRect(100, 100, 499, 299), "Nested", B_TITLED_WINDOW, 0);
        outer = AddView(nested, BRect(10, 10, 189, 109), "outer", {180, 200, 230});
        inner = AddView(outer, BRect(20, 20, 99, 79), "inner", {120, 150, 210});
        bare = AddView(nested, BRect(200, 10, 299, 109), "bare", {200, 200, 200});
        longView = AddView(nested, BRect(10, 120, 109, 159), "long", {170, 220, 170});
        shortView = AddView(nested, BRect(120, 120, 219, 159), "short", {220, 190, 160});
        hiddenView = AddView(nested, BRect(230, 120, 299, 159), "hidden", {230, 160, 160});
        hiddenView->Hide();
        cover = new BWindow(BRect(200, 200, 399, 399), "Cover", B_TITLED_WINDOW, 0);
        AddView(cover, cover->Bounds(), "cover", {150, 150, 150});
        edge = new BWindow(BRect(600, 650, 1023, 767), "Edge", B_TITLED_WINDOW, 0);
        edgeView = AddView(edge, edge->Bounds(), "edge", {160, 200, 200});

        fHelp->SetHelp(outer, kOuterHelp);
        fHelp->SetHelp(longView, kLongHelp);
        fHelp->SetHelp(shortView, kShortHelp);
        fHelp->SetHelp(hiddenView, kHiddenHelp);
        fHelp->SetHelp(edgeView, kEdgeHelp);
        nested->Show();
        edge->Show();
        ready.Open();
    }

    BubbleHelper* Help() const { return fHelp.get(); }
    // Deletes the helper while the application runs on.
    void DropHelp() { fHelp.reset(); }

    Latch ready;
    BWindow* nested = nullptr;
    BWindow* cover = nullptr;
    BWindow* edge = nullptr;
    BView *outer = nullptr, *inner = nullptr, *bare = nullptr, *longView = nullptr,
          *shortView = nullptr, *hiddenView = nullptr, *edgeView = nullptr;

private:
    template <typename Parent>
    static BView* AddView(Parent* parent, BRect frame, const char* name, rgb_color color) {
        auto* view = new BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW);
        view->SetViewColor(color);
        parent->AddChild(view);
        return view;
    }

    std::unique_ptr<BubbleHelper> fHelp;
};

// The server has moved the pointer once xdotool has ended. (Its --sync waits for a move, in
// vain when the pointer is there already.)
void MovePointer(BPoint where) {
    ASSERT_TRUE(RunTool({"xdotool", "mousemove", Number(where.x), Number(where.y)}));
}

BPoint ScreenCentre(BView* view) {
    BAutolock lock(view->Window());
    BRect bounds = view->ConvertToScreen(view->Bounds());
    return BPoint(std::floor((bounds.left + bounds.right) / 2),
                  std::floor((bounds.top + bounds.bottom) / 2));
}

// The helper's bubble window, found by its thread's name; null once it is gone.
BWindow* BubbleWindow() {
    thread_id thread = find_thread("bubble");
    return thread < 0 ? nullptr : dynamic_cast<BWindow*>(BLooper::LooperForThread(thread));
}

std::string ShotPath(const char* name) {
    const char* directory = getenv("QB_SHOTS_DIR");
    std::string base = directory != nullptr ? directory : ".";
    std::filesystem::create_directories(base);
    return base + "/" + name;
}

class BubbleHelp : public testing::Test {
protected:
    void SetUp() override {
        MovePointer(kAway);
        fApp = std::make_unique<BubbleTestApp>();
        fRunner = std::thread([app = fApp.get()] { app->Run(); });
        fApp->ready.Wait();
        ASSERT_TRUE(WaitUpToAMinute([this] {
            return IsExposed(fApp->nested) && IsExposed(fApp->edge) && BubbleWindow() != nullptr;
        }));
    }
    void TearDown() override { Quit(); }

    void Quit() {
        if (!fApp) return;
        fApp->PostMessage(B_QUIT_REQUESTED);
        fRunner.join();
        fApp.reset();
    }

    BubbleHelper* Help() { return fApp->Help(); }
    BubbleHelper::Activity Activity() { return Help()->LastActivity(); }

    // Rests the pointer at where and waits for the bubble count to reach bubbles.
    BubbleHelper::Activity RestUntilBubble(BPoint where, int32 bubbles) {
        MovePointer(where);
        EXPECT_TRUE(WaitUpToAMinute([&] { return Activity().bubbles >= bubbles; }))
            << "no bubble at " << where.x << "," << where.y;
        return Activity();
    }
    // Moves the pointer off and waits for the bubble to go.
    void MoveAway() {
        MovePointer(kAway);
        EXPECT_TRUE(WaitUpToAMinute([this] { return !Activity().showing; }));
    }
    // Rests at where long enough for the helper to search there twice more.
    void RestForTwoSearches(BPoint where) {
        MovePointer(where);
        int32 searches = Activity().searches;
        EXPECT_TRUE(WaitUpToAMinute([&] { return Activity().searches >= searches + 2; }));
    }

    std::unique_ptr<BubbleTestApp> fApp;
    std::thread fRunner;
};

}  // namespace

TEST_F(BubbleHelp, AChildWithoutHelpShowsItsParentsTextInAPaleYellowToolWindow) {
    BWindow* bubble = BubbleWindow();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->IsHidden());
    EXPECT_EQ(bubble->Look(), B_BORDERED_WINDOW_LOOK);
    EXPECT_EQ(bubble->Feel(), B_FLOATING_ALL_WINDOW_FEEL);
    EXPECT_EQ(bubble->Flags(), B_NOT_MOVABLE | B_AVOID_FOCUS);
    EXPECT_GE(find_thread("helper"), 0);
    EXPECT_EQ(BScreen(B_MAIN_SCREEN_ID).Frame(), BRect(0, 0, 1023, 767));

    BPoint where = ScreenCentre(fApp->inner);
    BubbleHelper::Activity shown = RestUntilBubble(where, 1);
    EXPECT_EQ(shown.text, kOuterHelp);
    EXPECT_EQ(shown.where, where);
    EXPECT_EQ(shown.frame.LeftTop(), BPoint(where.x, where.y + 20));
    EXPECT_TRUE(shown.showing);
    EXPECT_FALSE(bubble->IsHidden());
    EXPECT_EQ(bubble->Frame(), shown.frame);
    EXPECT_FALSE(bubble->IsActive());

    // Pale yellow behind black text, on the screen as the server shows it.
    BPoint inside(shown.frame.left + 1, shown.frame.top + 1);
    EXPECT_TRUE(WaitUpToAMinute([&] { return ScreenPixel(inside) == make_color(240, 240, 100); }));
    EXPECT_TRUE(HasDarkPixel(shown.frame));
    EXPECT_EQ(WindowSnapshot::SaveScreenPng(ShotPath("bubble-nested.png").c_str()), B_OK);

    MoveAway();
    EXPECT_TRUE(bubble->IsHidden());
    EXPECT_EQ(bubble->Frame().LeftTop(), BPoint(-1000, -1000));
}

// The search is made on every fifth still poll for as long as the pointer rests there.
TEST_F(BubbleHelp, NoHelpUpTheWholeChainShowsNothingAndTheSearchRepeats) {
    MovePointer(ScreenCentre(fApp->bare));
    ASSERT_TRUE(WaitUpToAMinute([this] { return Activity().searches >= 1; }));
    int32 first = Activity().searchPoll;
    ASSERT_TRUE(WaitUpToAMinute([this] { return Activity().searches >= 3; }));
    BubbleHelper::Activity later = Activity();
    EXPECT_EQ(later.searchPoll - first, 2 * 5);
    EXPECT_EQ(later.bubbles, 0);
}

TEST_F(BubbleHelp, ABubbleStaysAPollPerCharacterForLongTextsAndTwentyPollsOtherwise) {
    struct Case {
        BView* view;
        const char* text;
        int32 polls;
    };
    const Case cases[] = {{fApp->longView, kLongHelp, 45}, {fApp->shortView, kShortHelp, 20}};
    int32 bubbles = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BubbleHelper::Activity shown = RestUntilBubble(ScreenCentre(c.view), ++bubbles);
        EXPECT_EQ(shown.text, c.text);
        ASSERT_TRUE(WaitUpToAMinute([this] { return !Activity().showing; }));
        BubbleHelper::Activity gone = Activity();
        EXPECT_EQ(gone.shownPolls, c.polls);
        // Each poll sleeps 100 ms; the upper bound only catches a bubble that never went.
        bigtime_t shownFor = gone.hiddenAt - gone.shownAt;
        EXPECT_GE(shownFor, c.polls * 100000);
        EXPECT_LT(shownFor, c.polls * 400000 + 2000000);
        MovePointer(kAway);
    }
}

TEST_F(BubbleHelp, NearTheBottomTheBubbleGoesAboveAndAtTheRightEdgeItEndsThere) {
    struct Case {
        BPoint where;
        bool above;
        bool shifted;
    };
    const Case cases[] = {{BPoint(620, 760), true, false},
                          {BPoint(1010, 700), false, true},
                          {BPoint(1015, 762), true, true},
                          {BPoint(620, 700), false, false}};
    int32 bubbles = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Number(c.where.x) + "," + Number(c.where.y));
        BubbleHelper::Activity shown = RestUntilBubble(c.where, ++bubbles);
        EXPECT_EQ(shown.text, kEdgeHelp);
        BRect frame = shown.frame;
        if (c.above)
            EXPECT_EQ(frame.bottom, c.where.y - 4);
        else
            EXPECT_EQ(frame.top, c.where.y + 20);
        if (c.shifted)
            EXPECT_EQ(frame.right, 1023);
        else
            EXPECT_EQ(frame.left, c.where.x);
        EXPECT_EQ(BubbleWindow()->Frame(), frame);
        MoveAway();
    }
}

TEST_F(BubbleHelp, AButtonHidesTheBubbleWhichComesBackOnlyAfterAMoveAndARest) {
    BPoint where = ScreenCentre(fApp->shortView);
    RestUntilBubble(where, 1);
    ASSERT_TRUE(RunTool({"xdotool", "mousedown", "1"}));
    EXPECT_TRUE(WaitUpToAMinute([this] { return !Activity().showing; }));
    EXPECT_LT(Activity().shownPolls, 20);
    ASSERT_TRUE(RunTool({"xdotool", "mouseup", "1"}));

    int32 polls = Activity().polls;
    ASSERT_TRUE(WaitUpToAMinute([&] { return Activity().polls >= polls + 15; }));
    EXPECT_EQ(Activity().bubbles, 1) << "the bubble came back at the same spot";
    EXPECT_EQ(Activity().searches, 1);

    BubbleHelper::Activity again = RestUntilBubble(BPoint(where.x + 3, where.y), 2);
    EXPECT_EQ(again.text, kShortHelp);
}

// Help set while the helper runs: a second text replaces the first, and without its own the
// view shows its parent's.
TEST_F(BubbleHelp, SetHelpWhileRunningReplacesOrFallsBackToTheParent) {
    struct Case {
        const char* set;
        const char* shown;
    };
    const Case cases[] = {{"Inner help", "Inner help"},
                          {"Second inner help", "Second inner help"},
                          {nullptr, kOuterHelp}};
    BPoint where = ScreenCentre(fApp->inner);
    int32 bubbles = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Help()->SetHelp(fApp->inner, c.set);
        EXPECT_EQ(Help()->GetHelp(fApp->inner) == nullptr, c.set == nullptr);
        EXPECT_EQ(RestUntilBubble(where, ++bubbles).text, c.shown);
        MoveAway();
    }
}

TEST_F(BubbleHelp, HiddenOrCoveredViewsGiveNoBubble) {
    struct Case {
        const char* name;
        BPoint where;
        std::function<void()> hide;
        std::function<void()> reveal;
        const char* revealed;
    };
    BubbleTestApp* app = fApp.get();
    const Case cases[] = {
        {"a hidden view", ScreenCentre(app->hiddenView), [] {},
         [app] {
             BAutolock lock(app->nested);
             app->hiddenView->Show();
         },
         kHiddenHelp},
        {"a view under another window", ScreenCentre(app->shortView),
         [app] {
             app->cover->Show();
             ASSERT_TRUE(WaitUpToAMinute([app] { return IsExposed(app->cover); }));
         },
         [app] { app->cover->Hide(); }, kShortHelp},
        {"a hidden window", BPoint(700, 700), [app] { app->edge->Hide(); },
         [app] { app->edge->Show(); }, kEdgeHelp},
    };
    int32 bubbles = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hide();
        RestForTwoSearches(c.where);
        EXPECT_EQ(Activity().bubbles, bubbles);
        // The same spot shows its help once it can be seen.
        c.reveal();
        MovePointer(kAway);
        EXPECT_EQ(RestUntilBubble(c.where, ++bubbles).text, c.revealed);
        MoveAway();
    }
}

TEST_F(BubbleHelp, WithHelpDisabledNoBubbleComes) {
    Help()->EnableHelp(false);
    MovePointer(ScreenCentre(fApp->shortView));
    int32 polls = Activity().polls;
    ASSERT_TRUE(WaitUpToAMinute([&] { return Activity().polls >= polls + 15; }));
    EXPECT_EQ(Activity().searches, 0);
    EXPECT_EQ(Activity().bubbles, 0);
    Help()->EnableHelp(true);
    EXPECT_EQ(RestUntilBubble(ScreenCentre(fApp->shortView), 1).text, kShortHelp);
}

TEST_F(BubbleHelp, AWindowLockedLongerThanASecondIsPassedOver) {
    BPoint where = ScreenCentre(fApp->shortView);
    {
        BAutolock lock(fApp->nested);
        RestForTwoSearches(where);
        EXPECT_EQ(Activity().bubbles, 0);
    }
    EXPECT_EQ(RestUntilBubble(where, 1).text, kShortHelp);
}

// Windows are locked, shown and quit by other threads while a bubble is up, then the
// application quits with the bubble still up: the quit sequence takes the bubble window with
// the others, and no thread of the helper stays behind.
TEST_F(BubbleHelp, QuittingWithABubbleUpLeavesNoThreadBehind) {
    RestUntilBubble(ScreenCentre(fApp->longView), 1);
    std::thread locker([app = fApp.get()] {
        for (int i = 0; i < 20; ++i) {
            BAutolock lock(app->nested);
            snooze(20000);
        }
        app->cover->Show();
        if (app->cover->Lock()) app->cover->Quit();
    });
    locker.join();
    EXPECT_TRUE(Activity().showing);
    EXPECT_EQ(CountThreadsNamed("helper"), 1);
    EXPECT_EQ(CountThreadsNamed("bubble"), 1);
    Quit();
    EXPECT_LT(find_thread("helper"), 0);
    EXPECT_LT(find_thread("bubble"), 0);
    EXPECT_TRUE(WaitUpToAMinute(
        [] { return CountThreadsNamed("helper") + CountThreadsNamed("bubble") == 0; }));
}

// The helper deleted while the application runs on quits its bubble window itself.
TEST_F(BubbleHelp, DeletingTheHelperWithABubbleUpQuitsTheBubbleWindow) {
    RestUntilBubble(ScreenCentre(fApp->longView), 1);
    fApp->DropHelp();
    EXPECT_LT(find_thread("helper"), 0);
    EXPECT_TRUE(WaitUpToAMinute([] { return BubbleWindow() == nullptr; }));
    EXPECT_TRUE(WaitUpToAMinute(
        [] { return CountThreadsNamed("helper") + CountThreadsNamed("bubble") == 0; }));
    EXPECT_GE(fApp->CountWindows(), 2);
}
