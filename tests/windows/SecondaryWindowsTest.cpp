/*
 * Checks secondary windows against a live application: how they are built, whether a fixed size
 * holds, what the close box does, and which strings the event editor copies. Tests that cover
 * several windows loop over rows pairing a title with a factory, so a window is built only once
 * the test's RunningApp exists. Windows are created with new and ended through QuitWindow, which
 * takes the lock itself. Views are inspected under a BAutolock, because the window's own thread
 * may use them too.
 */
#include <functional>
#include <memory>

#include "BCheckBox.h"
#include "DLAboutWindow.h"
#include "DLAccount.h"
#include "DLEventEditor.h"
#include "DLPostOptionsWindow.h"
#include "DLPostOptionsWindowMainView.h"
#include "MessageCodes.h"
#include "WindowSnapshot.h"
#include "WindowsTestSupport.h"

namespace {

struct WindowRow {
    const char* title;
    std::function<BWindow*()> make;
    // Edges are coordinates, so the width is right minus left: 461 - 100 = 361 for the Account
    // Manager, which is the right edge of its background view.
    BRect frame;
    uint32 flags;
    // All zeros means the row makes no claim about limits, and the test then skips them.
    float limits[4];  // min width, max width, min height, max height
    ViewRow background;
    rgb_color color;
};

const rgb_color kGrey216 = {216, 216, 216, 255};
const rgb_color kGrey219 = {219, 219, 219, 255};
constexpr float kNoLimit = 16384;

// The rows cover three ways of sizing: the Account Manager is fixed by its flags, the Event Editor
// has only minimums that matter, and Post Options has equal minimums and maximums.
std::vector<WindowRow> FrameOnlyWindows() {
    return {
        {"Account Manager",
         [] { return new DLAccount(nullptr, nullptr); },
         BRect(100, 100, 461, 355),
         B_NOT_ZOOMABLE | B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE | B_CLOSE_ON_ESCAPE,
         {},
         {"View", BRect(0, 0, 361, 255), B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE},
         kGrey216},
        {"Event Editor",
         [] { return new DLEventEditor(nullptr); },
         BRect(100, 100, 495, 407),
         B_CLOSE_ON_ESCAPE,
         {395, kNoLimit, 307, kNoLimit},
         {"View", BRect(0, 0, 395, 307), B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE},
         kGrey219},
        {"Post Options",
         [] { return new DLPostOptionsWindow; },
         BRect(100, 100, 400, 333),
         B_CLOSE_ON_ESCAPE,
         {300, 300, 233, 233},
         {"View", BRect(0, 0, 300, 233), B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE},
         kGrey219},
    };
}

}  // namespace

TEST(FrameOnlyWindows, HaveTheirTitlesFramesFlagsAndLimits) {
    RunningApp app;
    for (const WindowRow& row : FrameOnlyWindows()) {
        SCOPED_TRACE(row.title);
        BWindow* window = row.make();
        EXPECT_TRUE(window->IsHidden());
        EXPECT_STREQ(window->Title(), row.title);
        EXPECT_EQ(window->Frame(), row.frame);
        EXPECT_EQ(window->Look(), B_TITLED_WINDOW_LOOK);
        EXPECT_EQ(window->Flags(), row.flags);
        // The maximum width serves as the marker, since a row that states limits has a nonzero
        // one.
        if (row.limits[1] != 0) {
            float limits[4];
            window->GetSizeLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
            for (int i = 0; i < 4; i++) EXPECT_EQ(limits[i], row.limits[i]) << i;
        }
        {
            // The lock ends with this block, before QuitWindow locks again. If the assertion
            // fails, the test returns at once and the RunningApp destructor quits the window left
            // open.
            BAutolock lock(window);
            ASSERT_EQ(window->CountChildren(), 1);
            ExpectView(window->ChildAt(0), row.background);
            EXPECT_EQ(window->ChildAt(0)->ViewColor(), row.color);
        }
        QuitWindow(window);
    }
}

// A window with equal limits, or with the resizable flags off, keeps its size.
TEST(FrameOnlyWindows, PostOptionsCannotBeResized) {
    RunningApp app;
    auto* window = new DLPostOptionsWindow;
    window->Show();
    // One request lies above the limits and one below, so both the maximum and the minimum must
    // pull the size back to the same bounds.
    window->ResizeTo(500, 400);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 300, DLPostOptionsWindowMainView::kHeight));
    window->ResizeTo(100, 50);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 300, DLPostOptionsWindowMainView::kHeight));
    QuitWindow(window);
}

TEST(FrameOnlyWindows, AutoFormattingBoxStartsOnAtItsFrame) {
    RunningApp app;
    auto* window = new DLPostOptionsWindow;
    {
        BAutolock lock(window);
        BCheckBox* box = window->AutoFormatBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Parent(), window->ChildAt(0));
        // The final true makes 107 the least right edge, since a wider font may push it out; the
        // other three edges must match exactly.
        ExpectView(box, {"checkbox", BRect(10, 112, 107, 130), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM,
                         B_WILL_DRAW | B_NAVIGABLE, true});
        EXPECT_STREQ(box->Label(), "Auto-Formatting");
        EXPECT_EQ(box->Command(), kMsgNothing);
        EXPECT_EQ(box->Value(), B_CONTROL_ON);
        // The application sets it from the settings at start-up.
        box->SetValue(B_CONTROL_OFF);
        EXPECT_EQ(box->Value(), B_CONTROL_OFF);
    }
    window->Show();
    std::string path = SnapshotPath("post-options");
    EXPECT_EQ(WindowSnapshot::SavePng(window, path.c_str()), B_OK);
    QuitWindow(window);
}

// Closing a secondary window only hides it; the window object lives on, and a later Show
// brings it back. Nothing reaches the application.
TEST(SecondaryWindows, CloseBoxHidesWithoutClosing) {
    RegisterAppResources();
    RunningApp app;
    const std::pair<const char*, std::function<BWindow*()>> rows[] = {
        {"Account Manager", [] { return new DLAccount(nullptr, nullptr); }},
        {"Event Editor", [] { return new DLEventEditor(nullptr); }},
        {"Post Options", [] { return new DLPostOptionsWindow; }},
        {"About", [] { return new DLAboutWindow; }},
    };
    for (const auto& [name, make] : rows) {
        SCOPED_TRACE(name);
        BWindow* window = make();
        window->Show();
        // The message is only queued here and the window's thread handles it later, hence the wait
        // before the state is checked.
        window->PostMessage(B_QUIT_REQUESTED);
        ASSERT_TRUE(WaitUntil([&] { return window->IsHidden(); }));
        {
            // Locking succeeds only while the window still exists as a running looper, which tells
            // hiding apart from quitting.
            BAutolock lock(window);
            EXPECT_TRUE(lock.IsLocked());
        }
        window->Show();
        EXPECT_FALSE(window->IsHidden());
        QuitWindow(window);
    }
    // Checked once after the loop, so a message from any of the four windows, at any stage, fails
    // the test.
    EXPECT_TRUE(app.log.Codes().empty());
}

TEST(EventEditor, KeepsCopiesOfItsItemIdAndJournal) {
    RunningApp app;
    auto* editor = new DLEventEditor(nullptr);
    EXPECT_STREQ(editor->Journal(), "");
    EXPECT_STREQ(editor->ItemId(), "");
    {
        std::string id = "1234";
        std::string journal = "community";
        editor->SetItemId(id.c_str());
        editor->SetJournal(journal.c_str());
        // Overwriting the buffers, which then go out of scope, would show through if the editor
        // had kept the pointers: ItemId would no longer read 1234.
        id = "9999";
        journal = "other";
    }
    EXPECT_STREQ(editor->ItemId(), "1234");
    EXPECT_STREQ(editor->Journal(), "community");
    editor->SetJournal("");
    EXPECT_STREQ(editor->Journal(), "");
    // Null clears the value just as an empty string does, and the getter must still return an
    // empty string, because EXPECT_STREQ treats null as different from it.
    editor->SetItemId(nullptr);
    EXPECT_STREQ(editor->ItemId(), "");
    QuitWindow(editor);
}
