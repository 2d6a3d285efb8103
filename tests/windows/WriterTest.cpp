/*
 * Checks the writer window from its construction to the user's input and the messages it hands on.
 * A fixture gives each test a running application and a new hidden window. The layout tests
 * compare the main view's children with one table of rectangles, which also predicts where they
 * lie after a resize. The message tests show the window, post codes or click widgets, and then
 * read the log the application keeps of what it received. Messages, clicks and resizes take effect
 * on other threads, so the tests wait for a result or ping the window before they check it, and
 * they hold the window's lock while they look at its views.
 */
#include <QPushButton>
#include <QTest>
#include <mutex>
#include <utility>

#include "AppDefs.h"
#include "BButton.h"
#include "BFont.h"
#include "BMenu.h"
#include "BMenuItem.h"
#include "BMessenger.h"
#include "BScrollView.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "DLWriter.h"
#include "GuiThread.h"
#include "LinkView.h"
#include "MessageCodes.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowWidget.h"
#include "WindowsTestSupport.h"

namespace {

// Both edges follow the window's lower right corner, so a button with this mode moves when the
// window grows but keeps its size.
constexpr uint32 kButtonMode = B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM;

// The main view's children, in the order they are added, after the window grew by dw x dh.
std::vector<ViewRow> WriterChildren(float dw, float dh) {
    // A view that follows both sides adds dw to its right edge alone and so gets wider; one that
    // follows only the right adds it to both edges and moves. With dw 200 and dh 100, "tc" becomes
    // (6, 26, 561, 45) and the first button (476, 255, 560, 280). The order matters, because the
    // tests fetch children by their index here: 0 is the menu bar, 1 the subject, 2 the scroll
    // view, and 3 to 5 the buttons.
    return {
        {"MenuBar", BRect(0, 0, 367 + dw, 16), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
         B_WILL_DRAW | B_FRAME_EVENTS},
        {"tc", BRect(6, 26, 361 + dw, 45), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
         B_WILL_DRAW | B_NAVIGABLE_JUMP | B_NAVIGABLE},
        // The scroll view wraps the text view (8, 55, 335, 132) with a fancy border and a
        // vertical bar.
        {"View", BRect(6, 53, 351 + dw, 134 + dh), B_FOLLOW_ALL_SIDES,
         B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW},
        {"Button", BRect(276 + dw, 155 + dh, 360 + dw, 180 + dh), kButtonMode,
         B_WILL_DRAW | B_NAVIGABLE_JUMP | B_NAVIGABLE},
        {"Button", BRect(183 + dw, 155 + dh, 267 + dw, 180 + dh), kButtonMode,
         B_WILL_DRAW | B_NAVIGABLE},
        {"Button", BRect(7, 155 + dh, 91, 180 + dh), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM,
         B_WILL_DRAW | B_NAVIGABLE},
        // The note line, between the text and the buttons.
        {"note", BRect(8, 137 + dh, 360 + dw, 151 + dh), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
         B_WILL_DRAW},
        // "Undo" at the note line's right end, shown only after a Clear.
        {"undo", BRect(296 + dw, 136 + dh, 360 + dw, 154 + dh), kButtonMode,
         B_WILL_DRAW | B_NAVIGABLE},
    };
}

// Owns the application and the window for one test. The helpers look the views up anew at each
// call instead of keeping pointers, and the tests call them with the window locked.
class WriterTest : public testing::Test {
protected:
    void SetUp() override { window = new DLWriter; }
    void TearDown() override { QuitWindow(window); }

    BView* MainView() const { return window->ChildAt(0); }
    // The cast is unchecked, so the index must be that of a button, such as 3 for "Send", 4 for
    // "Clear" or 5 for "Post Options".
    BButton* Button(int32 index) const { return static_cast<BButton*>(MainView()->ChildAt(index)); }
    BMenu* FileMenu() const { return static_cast<BMenu*>(MainView()->ChildAt(0))->SubmenuAt(0); }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the application
    // exists before the window is made and is still there while the window quits.
    RunningApp app;
    DLWriter* window = nullptr;
};

}  // namespace

TEST_F(WriterTest, IsBuiltAsTheTableSays) {
    EXPECT_TRUE(window->IsHidden());
    // A rectangle's width is right minus left: 467 - 100 = 367 and 287 - 100 = 187, the same
    // numbers as the smallest size checked below.
    EXPECT_EQ(window->Frame(), BRect(100, 100, 467, 287));
    EXPECT_STREQ(window->Title(), "Quillbeam");
    EXPECT_EQ(window->Look(), B_TITLED_WINDOW_LOOK);
    EXPECT_EQ(window->Flags(), 0u);
    float minWidth, maxWidth, minHeight, maxHeight;
    window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    EXPECT_EQ(minWidth, 367);
    EXPECT_EQ(maxWidth, 16384);
    EXPECT_EQ(minHeight, 187);
    EXPECT_EQ(maxHeight, 16384);

    BAutolock lock(window);
    ExpectView(MainView(),
               {"View", BRect(0, 0, 367, 187), B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE});
    EXPECT_EQ(MainView()->ViewColor(), (rgb_color{216, 216, 216, 255}));
    ExpectChildren(MainView(), WriterChildren(0, 0));

    BTextControl* subject = window->SubjectField();
    EXPECT_EQ(MainView()->ChildAt(1), subject);
    EXPECT_STREQ(subject->Label(), "Subject");
    EXPECT_STREQ(subject->Text(), "");
    EXPECT_EQ(subject->Divider(), 50);
    EXPECT_EQ(subject->Command(), kMsgNothing);

    auto* scroll = static_cast<BScrollView*>(MainView()->ChildAt(2));
    BTextView* entry = window->EntryView();
    EXPECT_EQ(scroll->Target(), entry);
    EXPECT_TRUE(scroll->HasScrollBar(B_VERTICAL));
    EXPECT_FALSE(scroll->HasScrollBar(B_HORIZONTAL));
    EXPECT_EQ(scroll->Border(), B_FANCY_BORDER);
    ExpectView(entry, {"View", BRect(2, 2, 329, 79), B_FOLLOW_ALL_SIDES,
                       B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_NAVIGABLE});
    // Checks the nesting as a whole: the scroll view starts at (6, 53) and the text view lies at
    // (2, 2) to (329, 79) inside it, which gives (8, 55) to (335, 132) in the main view.
    EXPECT_EQ(entry->ConvertToScreen(entry->Bounds()),
              MainView()->ConvertToScreen(BRect(8, 55, 335, 132)));
    EXPECT_EQ(entry->TextRect(), entry->Bounds());
    BFont font;
    entry->GetFontAndColor(&font, nullptr);
    // The expected font is the plain font with only its size changed, so the comparison also
    // covers family and style whatever the system's plain font is.
    BFont expected(be_plain_font);
    expected.SetSize(11);
    EXPECT_EQ(font, expected);

    struct ButtonRow {
        int32 index;
        const char* label;
        uint32 what;
        bool toApplication;
    };
    // All three buttons must send to the window itself, which then decides what the application
    // gets to see.
    for (const ButtonRow& row :
         {ButtonRow{3, "Send", kMsgSendEvent, false}, ButtonRow{4, "Clear", kMsgClearWriter, false},
          ButtonRow{5, "Post Options", kMsgShowPostOptions, false}}) {
        SCOPED_TRACE(row.label);
        BButton* button = Button(row.index);
        EXPECT_STREQ(button->Label(), row.label);
        EXPECT_EQ(button->Command(), row.what);
        BLooper* looper = nullptr;
        button->Target(&looper);
        EXPECT_EQ(looper, row.toApplication ? static_cast<BLooper*>(be_app)
                                            : static_cast<BLooper*>(window));
    }
}

TEST_F(WriterTest, FileMenuLeadsToLogOffAccountManagerArchiveAndQuit) {
    BAutolock lock(window);
    BMenu* file = FileMenu();
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->Name(), "File");
    struct Row {
        const char* label;
        uint32 what;
        char shortcut;
        bool toApplication;
    };
    // The row without a label is the separator, which has neither command nor shortcut.
    const Row rows[] = {{"Log Off", kMsgLogOff, 'L', false},
                        {"Account Manager", kMsgShowAccountManager, 'A', true},
                        {"Archive", kMsgShowArchive, 'F', true},
                        {"", 0, 0, false},
                        {"Quit", kMsgQuit, 'Q', false}};
    // Must hold before the loop, which indexes the menu and the rows together.
    ASSERT_EQ(file->CountItems(), int32(std::size(rows)));
    for (int32 i = 0; i < int32(std::size(rows)); i++) {
        SCOPED_TRACE(rows[i].label);
        BMenuItem* item = file->ItemAt(i);
        EXPECT_STREQ(item->Label(), rows[i].label);
        EXPECT_EQ(item->Command(), rows[i].what);
        EXPECT_EQ(item->Shortcut(), rows[i].shortcut);
        BLooper* looper = nullptr;
        item->Target(&looper);
        // Tells only whether the target is the application; a false row accepts any other target,
        // as the separator needs.
        EXPECT_EQ(looper == be_app, rows[i].toApplication);
    }
}

// What the window posts to the application for each code that reaches it: a new empty message
// for the commands it names, B_QUIT_REQUESTED for "Quit", a copy with fields for the rest.
TEST_F(WriterTest, ForwardsEveryMessageToTheApplication) {
    window->Show();
    struct Row {
        uint32 sent;
        std::string received;
        bool keepsFields;
    };
    const Row rows[] = {
        {kMsgQuit, "QuitRequested", false},
        {kMsgLogOff, "bx12", false},
        {kMsgShowAccountManager, "bx13", false},
        {kMsgSendEvent, "bx14", false},
        {kMsgClearWriter, "bx15", true},
        {kMsgShowPostOptions, "bx16", true},
        {kMsgNothing, "bx00", true},
        {FourCC("zzzz"), "zzzz", true},
    };
    for (size_t i = 0; i < std::size(rows); i++) {
        SCOPED_TRACE(Code(rows[i].sent));
        BMessage message(rows[i].sent);
        // The field tells a copy from a new message: only a copy still has the marker when it
        // reaches the log.
        message.AddString("marker", "sent");
        window->PostMessage(&message);
        // One message is sent at a time and the log must then hold exactly i + 1 codes, so
        // codes[i] belongs to this row, and an extra message fails the next assertion. For the
        // third row the log holds three codes and codes[2] is "bx13".
        std::vector<std::string> codes = app.log.WaitFor(i + 1);
        ASSERT_EQ(codes.size(), i + 1);
        EXPECT_EQ(codes[i], rows[i].received);
        EXPECT_EQ(app.log.MessageAt(i).HasString("marker"), rows[i].keepsFields);
    }
    // The first row sent kMsgQuit, yet the window stays open: it only asks, and the application
    // decides.
    EXPECT_FALSE(window->IsHidden());
}

// "Send" is disabled by its own click, so clicks queued behind it reach a disabled button and
// the application gets one "bx14"; the note line says "Sending…" until the post ends.
TEST_F(WriterTest, SendDisablesItselfFromItsClickOn) {
    window->Show();
    // The lock ends with the lambda, before the clicks, because the window's thread needs it to
    // handle them.
    BButton* send = [&] {
        BAutolock lock(window);
        return Button(3);
    }();
    GuiThread::Call([widget = send->_Widget()] {
        // All three clicks are made within one call on the GUI thread, so the later ones do not
        // wait for the window to answer the first.
        for (int i = 0; i < 3; i++) QTest::mouseClick(widget->Content(), Qt::LeftButton);
    });
    ASSERT_EQ(app.log.WaitFor(1), std::vector<std::string>{"bx14"});
    BMessage ping(kMsgNothing), reply;
    // Waiting for the reply makes this a barrier: what was queued in the window before the ping
    // has been handled when it returns.
    BMessenger(window).SendMessage(&ping, &reply);
    // Goes past the disabled button straight to the window, which must ignore the code while a
    // post is under way. The second ping then makes sure it was handled.
    window->PostMessage(kMsgSendEvent);
    BMessenger(window).SendMessage(&ping, &reply);
    {
        BAutolock lock(window);
        EXPECT_FALSE(send->IsEnabled());
        EXPECT_STREQ(window->NoteView()->Text(), DLWriter::kSendingNote);
        // Ends the sending state, so the same code posted below is forwarded again as the second
        // "bx14".
        window->EndSending();
        EXPECT_TRUE(send->IsEnabled());
        EXPECT_STREQ(window->NoteView()->Text(), "");
    }
    window->PostMessage(kMsgSendEvent);
    // The pings are forwarded too, and show that nothing came between them.
    EXPECT_EQ(app.log.WaitFor(4), (std::vector<std::string>{"bx14", "bx00", "bx00", "bx14"}));
}

TEST_F(WriterTest, CloseBoxAsksTheApplicationToQuit) {
    window->Show();
    // Widgets may be touched only on the GUI thread. The capture copies the window pointer rather
    // than the fixture's this.
    GuiThread::Call([window = window] { window->_Widget()->close(); });
    EXPECT_EQ(app.log.WaitFor(1), std::vector<std::string>{"QuitRequested"});
    EXPECT_FALSE(window->IsHidden());
}

TEST_F(WriterTest, CannotShrinkBelowItsConstructedSize) {
    window->Show();
    // Both values lie under the minimum of 367 x 187, so the size stays as it was and can be
    // checked without waiting.
    window->ResizeTo(200, 100);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 367, 187));
    // A smaller width with a larger height: only the height changes.
    window->ResizeTo(300, 400);
    EXPECT_TRUE(WaitUntil([&] { return window->Bounds() == BRect(0, 0, 367, 400); }));
    ASSERT_TRUE(WaitForViewsToFollow(window, 367, 400));
}

TEST_F(WriterTest, ViewsFollowAResizeAndTheTextWrapsAtTheNewWidth) {
    window->Show();
    std::string text;
    for (int i = 0; i < 40; i++) text += "word" + std::to_string(i) + " ";
    int32 narrowLines = 0;
    {
        BAutolock lock(window);
        window->EntryView()->SetText(text.c_str());
        narrowLines = window->EntryView()->CountLines();
    }
    // The text has to wrap at the first width, or the wider view could not show it in fewer lines.
    EXPECT_GT(narrowLines, 2);

    window->ResizeTo(567, 287);
    ASSERT_TRUE(WaitForViewsToFollow(window, 567, 287));
    // FrameResized runs after the views followed; the text rectangle follows then.
    ASSERT_TRUE(WaitUntil([&] {
        // Locks anew for each look, so that between two looks the window's thread can get the lock
        // and handle the resize.
        BAutolock lock(window);
        return window->EntryView()->TextRect() == BRect(0, 0, 527, 177);
    }));
    BAutolock lock(window);
    ExpectChildren(MainView(), WriterChildren(200, 100));
    // The text view was 327 x 77 and grows by the same 200 x 100 as the window.
    EXPECT_EQ(window->EntryView()->Bounds(), BRect(0, 0, 527, 177));
    EXPECT_LT(window->EntryView()->CountLines(), narrowLines);
}

// What the user types in either text reaches the listener with both texts as they are then; the
// application's own changes do not. A note that goes with the next edit goes; another stays.
TEST_F(WriterTest, EditsReachTheListenerAndTakeAwayAPassingNote) {
    // Guards heard, which the listener fills while the test's own thread reads it.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> heard;
    {
        BAutolock lock(window);
        window->SetEditListener([&](const char* subject, const char* text) {
            std::lock_guard guard(mutex);
            heard.emplace_back(subject, text);
        });
        // These changes come after the listener is set, so the count at the end would show them if
        // they were reported.
        window->SubjectField()->SetText("Set");
        window->EntryView()->SetText("by the program");
        window->ShowNote("Restored.", true);
    }
    window->Show();
    // Returns a copy made under the mutex, or two empty strings while nothing has been heard, so
    // it can be polled before the first edit.
    auto last = [&] {
        std::lock_guard guard(mutex);
        return heard.empty() ? std::pair<std::string, std::string>() : heard.back();
    };
    ViewWidget* entryWidget = window->EntryView()->_Widget();
    ViewWidget* subjectWidget = window->SubjectField()->TextView()->_Widget();
    GuiThread::Call([entryWidget] {
        QWidget* entry = entryWidget->Content();
        QTest::mouseClick(entry, Qt::LeftButton);
        // The click gives the view the focus but may put the caret anywhere, so it is moved to the
        // end of the text before typing.
        QTest::keyClick(entry, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(entry, "!");
    });
    ASSERT_TRUE(WaitUntil([&] { return last().second == "by the program!"; }));
    EXPECT_EQ(last().first, "Set");
    {
        BAutolock lock(window);
        EXPECT_STREQ(window->NoteView()->Text(), "");
        // With false the note must outlast the next edit, unlike the one above shown with true.
        window->ShowNote("Cannot be saved.", false);
    }
    GuiThread::Call([subjectWidget] {
        QWidget* subject = subjectWidget->Content();
        QTest::mouseClick(subject, Qt::LeftButton);
        QTest::keyClick(subject, Qt::Key_End);
        QTest::keyClicks(subject, "s");
    });
    ASSERT_TRUE(WaitUntil([&] { return last().first == "Sets"; }));
    EXPECT_EQ(last().second, "by the program!");
    BAutolock lock(window);
    EXPECT_STREQ(window->NoteView()->Text(), "Cannot be saved.");
    // Only the user's edits were heard.
    std::lock_guard guard(mutex);
    // One call for the "!" and one for the "s".
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(WriterTest, SnapshotShowsTheWriter) {
    {
        BAutolock lock(window);
        window->SubjectField()->SetText("A subject");
        window->EntryView()->SetText("The entry text, written in the writer window.");
        window->ShowNote("Your unsent entry was restored.", true);
    }
    window->Show();
    std::string path = SnapshotPath("writer");
    // The picture is not compared with another; the test asks only that it can be saved and is not
    // empty.
    ASSERT_EQ(WindowSnapshot::SavePng(window, path.c_str()), B_OK);
    EXPECT_TRUE(std::filesystem::file_size(path) > 0);
}
