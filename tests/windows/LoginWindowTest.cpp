/*
 * Puts the real log-on window beside a running application whose log records what reaches it, and
 * compares the window's views, menu, forwarded commands and pixels with expected values. The
 * fixture leaves the window hidden, so a test that posts commands, resizes or takes a picture
 * calls Show first. The window works in its own thread: child views are looked up under its lock,
 * a posted message is followed by a wait, and pixels are read back from a saved PNG.
 */
#include <QImage>
#include <algorithm>

#include "AppDefs.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenu.h"
#include "BMenuItem.h"
#include "BMessenger.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "DLLoginWindow.h"
#include "DLLogoView.h"
#include "GuiThread.h"
#include "MessageCodes.h"
#include "WindowSnapshot.h"
#include "WindowWidget.h"
#include "WindowsTestSupport.h"

namespace {

constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kFieldMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM;

// The background view's children, in the order they are added; the menu bar spans the window.
std::vector<ViewRow> LoginChildren(float dw, float dh) {
    // dw and dh are the growth beyond the built size of 196 by 329. With 100 each, the log-on
    // button stretches from 13..184 to 13..284, the button that follows the right edge keeps its
    // width and moves from 101 to 201, and the centred box moves by half the growth, from 65 to
    // 115.
    return {
        {"MenuBar", BRect(0, 0, 196 + dw, 16), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
         B_WILL_DRAW | B_FRAME_EVENTS},
        {"View", BRect(8, 26, 188 + dw, 211 + dh), B_FOLLOW_ALL_SIDES,
         B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE},
        {"tc", BRect(10, 220 + dh, 188 + dw, 239 + dh), kFieldMode, kControlFlags},
        {"tc", BRect(10, 243 + dh, 188 + dw, 262 + dh), kFieldMode, kControlFlags},
        {"Button", BRect(13, 296 + dh, 184 + dw, 319 + dh), kFieldMode, kControlFlags},
        {"checkbox", BRect(65 + dw / 2, 267 + dh, 188 + dw / 2, 285 + dh),
         B_FOLLOW_H_CENTER | B_FOLLOW_BOTTOM, kControlFlags},
        // "Cancel" and "Connecting…", shown only while a log-on is under way.
        {"Button", BRect(101 + dw, 296 + dh, 184 + dw, 319 + dh), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM,
         kControlFlags},
        {"connecting", BRect(10, 267 + dh, 188 + dw, 285 + dh),
         B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW},
    };
}

class LoginWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // The resources must be registered before the window is built: it has its logo as soon as
        // it exists, without being shown.
        RegisterAppResources();
        window = new DLLoginWindow;
    }
    void TearDown() override { QuitWindow(window); }

    BView* Background() const { return window->ChildAt(0); }
    BMenu* FileMenu() const { return static_cast<BMenu*>(Background()->ChildAt(0))->SubmenuAt(0); }

    // As a member it is built before SetUp and destroyed after TearDown, so the application exists
    // for the window's whole life.
    RunningApp app;
    DLLoginWindow* window = nullptr;
};

}  // namespace

TEST_F(LoginWindowTest, IsBuiltAsTheTableSays) {
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(window->Frame(), BRect(100, 0, 296, 329));
    EXPECT_STREQ(window->Title(), "Quillbeam v1.61");
    EXPECT_EQ(window->Look(), B_TITLED_WINDOW_LOOK);
    EXPECT_EQ(window->Feel(), B_NORMAL_WINDOW_FEEL);
    EXPECT_EQ(window->Flags(), 0u);

    BAutolock lock(window);
    ASSERT_EQ(window->CountChildren(), 1);
    ExpectView(Background(), {"View", BRect(0, 0, 196, 329), B_FOLLOW_ALL_SIDES, kControlFlags});
    EXPECT_EQ(Background()->ViewColor(), (rgb_color{216, 216, 216, 255}));
    ExpectChildren(Background(), LoginChildren(0, 0));

    BTextControl* username = window->UsernameField();
    BTextControl* password = window->PasswordField();
    EXPECT_EQ(Background()->ChildAt(2), username);
    EXPECT_EQ(Background()->ChildAt(3), password);
    EXPECT_EQ(Background()->ChildAt(5), window->RememberPasswordBox());
    EXPECT_STREQ(username->Label(), "Username");
    EXPECT_STREQ(password->Label(), "Password");
    // Divider 50, or further right when the label needs it; the two fields stay aligned.
    EXPECT_EQ(username->Divider(), password->Divider());
    for (BTextControl* field : {username, password}) {
        EXPECT_STREQ(field->Text(), "");
        EXPECT_GE(field->Divider(), 50);
        EXPECT_LE(field->StringWidth(field->Label()), field->Divider());
        EXPECT_EQ(field->Command(), kMsgNothing);
    }
    EXPECT_FALSE(username->TextView()->IsTypingHidden());
    EXPECT_TRUE(password->TextView()->IsTypingHidden());

    auto* logOn = static_cast<BButton*>(Background()->ChildAt(4));
    EXPECT_STREQ(logOn->Label(), "Log On");
    EXPECT_EQ(logOn->Command(), kMsgLogOn);
    EXPECT_EQ(window->DefaultButton(), logOn);

    BCheckBox* remember = window->RememberPasswordBox();
    EXPECT_STREQ(remember->Label(), "Remember Password");
    EXPECT_EQ(remember->Command(), kMsgNothing);
    EXPECT_EQ(remember->Value(), B_CONTROL_OFF);
}

TEST_F(LoginWindowTest, FileMenuHoldsSettingsAboutAndQuit) {
    BAutolock lock(window);
    BMenu* file = FileMenu();
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->Name(), "File");
    EXPECT_EQ(file->Layout(), B_ITEMS_IN_COLUMN);
    struct Row {
        const char* label;
        uint32 what;
        char shortcut;
    };
    const Row rows[] = {{"Settings", kMsgShowSettings, 0},
                        {"About Quillbeam", B_ABOUT_REQUESTED, 0},
                        {"", 0, 0},
                        {"Quit", kMsgQuit, 'Q'}};
    ASSERT_EQ(file->CountItems(), 4);
    for (int32 i = 0; i < 4; i++) {
        SCOPED_TRACE(rows[i].label);
        BMenuItem* item = file->ItemAt(i);
        EXPECT_STREQ(item->Label(), rows[i].label);
        EXPECT_EQ(item->Command(), rows[i].what);
        uint32 modifiers = 0;
        EXPECT_EQ(item->Shortcut(&modifiers), rows[i].shortcut);
        if (rows[i].shortcut != 0) {
            EXPECT_EQ(modifiers, B_COMMAND_KEY);
        }
    }
}

// Each command reaches the application as the window forwards it, "bx03" only while no log-on
// is under way; "bx00" and unknown codes are dropped, which the sentinel "bx03" posted behind each
// shows. "Quit" goes through the window's own queue first, so it may arrive on either side of the
// sentinel: the rows compare sorted.
TEST_F(LoginWindowTest, ForwardsEachCommandToTheApplication) {
    window->Show();
    struct Row {
        uint32 sent;
        std::vector<std::string> received;
        bool keepsFields;
    };
    const Row rows[] = {
        {kMsgShowSettings, {"bx01", "bx03"}, true},
        {B_ABOUT_REQUESTED, {"AboutRequested", "bx03"}, false},
        {kMsgQuit, {"QuitRequested", "bx03"}, false},
        // The sentinel meets a log-on under way, and asks nothing.
        {kMsgLogOn, {"bx03"}, false},
        {kMsgNothing, {"bx03"}, false},
        {FourCC("zzzz"), {"bx03"}, false},
    };
    // Index of the first log entry that belongs to the current row. The rows add 2, 2, 2, 1, 1 and
    // 1 entries, so they start at 0, 2, 4, 6, 7 and 8.
    size_t seen = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(Code(row.sent));
        BMessage message(row.sent);
        // The extra field tells a message passed on whole from one made anew: "bx01" arrives with
        // the marker, "bx03" without it.
        message.AddString("marker", "sent");
        window->PostMessage(&message);
        window->PostMessage(kMsgLogOn);
        std::vector<std::string> codes = app.log.WaitFor(seen + row.received.size());
        std::vector<std::string> received(codes.begin() + long(seen), codes.end());
        std::sort(received.begin(), received.end());
        ASSERT_EQ(received, row.received);
        // What the application does when the log-on ends, once the window has seen the sentinel.
        BMessage ping(kMsgNothing), reply;
        // The reply comes only after the window has handled what was queued before the ping, the
        // sentinel included. Without this, EndLogOn could run before the log-on had begun, and the
        // next row's sentinel would be dropped.
        BMessenger(window).SendMessage(&ping, &reply);
        {
            BAutolock lock(window);
            window->EndLogOn();
        }
        // For these two the entry at seen is the row's own message; for "Quit" it could be the
        // sentinel instead.
        if (row.sent == kMsgShowSettings || row.sent == kMsgLogOn) {
            EXPECT_EQ(app.log.MessageAt(seen).HasString("marker"), row.keepsFields);
        }
        seen = codes.size();
    }
    // The quit request left the window open: the application decides.
    EXPECT_FALSE(window->IsHidden());
}

TEST_F(LoginWindowTest, CloseBoxAsksTheApplicationToQuit) {
    window->Show();
    // A widget has to be closed on the GUI thread. The capture copies the pointer, since a member
    // can't be captured by its bare name.
    GuiThread::Call([window = window] { window->_Widget()->close(); });
    EXPECT_EQ(app.log.WaitFor(1), std::vector<std::string>{"QuitRequested"});
    EXPECT_FALSE(window->IsHidden());
    // Getting the lock shows that the window's looper is still there after the close request.
    BAutolock lock(window);
    EXPECT_TRUE(lock.IsLocked());
}

TEST_F(LoginWindowTest, FieldsStayAtTheBottomAndStretchWhenResized) {
    window->Show();
    window->ResizeTo(296, 429);
    ASSERT_TRUE(WaitForViewsToFollow(window, 296, 429));
    BAutolock lock(window);
    ExpectChildren(Background(), LoginChildren(100, 100));
}

TEST_F(LoginWindowTest, LogoIsLoadedAndStretchedOverItsView) {
    // The lock is held only inside the lambda; kept any longer, it would block the window's thread
    // while the picture is taken.
    auto* logo = [&] {
        BAutolock lock(window);
        return static_cast<DLLogoView*>(Background()->ChildAt(1));
    }();
    ASSERT_NE(logo->Logo(), nullptr);
    // Bounds runs from 0 to the last pixel, so the image is 180 by 185 pixels, laid over a view of
    // 181 by 186.
    EXPECT_EQ(logo->Logo()->Bounds(), BRect(0, 0, 179, 184));

    window->Show();
    std::string path = SnapshotPath("login");
    ASSERT_EQ(WindowSnapshot::SavePng(window, path.c_str()), B_OK);
    QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());
    const QColor grey(216, 216, 216);
    // The logo's middle, and the window's background beside it.
    EXPECT_NE(shot.pixelColor(98, 118), grey);
    // The logo's view spans x from 8 to 188: 98 is its middle, and 3 lies to its left.
    EXPECT_EQ(shot.pixelColor(3, 118), grey);

    // Stretched with the view: after growing by 100 the logo covers what was background.
    EXPECT_EQ(shot.pixelColor(150, 215), grey);
    window->ResizeTo(296, 429);
    ASSERT_TRUE(WaitForViewsToFollow(window, 296, 429));
    std::string resized = SnapshotPath("login-resized");
    ASSERT_EQ(WindowSnapshot::SavePng(window, resized.c_str()), B_OK);
    QImage grown(QString::fromStdString(resized));
    ASSERT_FALSE(grown.isNull());
    // The view now reaches from (8, 26) to (288, 311), so its middle is near (148, 168). The point
    // (150, 215) lay below the old bottom edge at 211 and is inside now.
    EXPECT_NE(grown.pixelColor(148, 168), grey);
    EXPECT_NE(grown.pixelColor(150, 215), grey);
}

// Stands outside the fixture, whose SetUp would register the real logo and build the window first.
TEST(LoginWindowImages, LogoThatIsNoImageLeavesTheViewEmpty) {
    const char notAnImage[] = "not a PNG";
    // These bytes take the logo's own type and id. Registering them still returns B_OK; the
    // failure shows only as a null logo in the window built afterwards.
    ASSERT_EQ(BTranslationUtils::AddResource(FourCC("PNG "), kLogoResourceId, notAnImage,
                                             sizeof(notAnImage)),
              B_OK);
    RunningApp app;
    auto* window = new DLLoginWindow;
    {
        BAutolock lock(window);
        auto* logo = static_cast<DLLogoView*>(window->ChildAt(0)->ChildAt(1));
        EXPECT_EQ(logo->Logo(), nullptr);
    }
    window->Show();
    std::string path = SnapshotPath("login-without-logo");
    ASSERT_EQ(WindowSnapshot::SavePng(window, path.c_str()), B_OK);
    // Only the view's own colour shows where the logo would be.
    QImage shot(QString::fromStdString(path));
    EXPECT_EQ(shot.pixelColor(98, 118), QColor(255, 255, 255));
    QuitWindow(window);
}
