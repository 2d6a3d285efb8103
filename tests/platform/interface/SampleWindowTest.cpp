// A window holding every control of the interface layer, built on a thread of its own as the
// program's windows are, checked at its frames and driven the way a user would drive it.
#include <QAbstractScrollArea>
#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "AppDefs.h"
#include "ApplicationThread.h"
#include "BApplication.h"
#include "BBox.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BListItem.h"
#include "BListView.h"
#include "BMenu.h"
#include "BMenuBar.h"
#include "BMenuField.h"
#include "BMenuItem.h"
#include "BPopUpMenu.h"
#include "BScrollView.h"
#include "BStringView.h"
#include "BTab.h"
#include "BTabView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "ControlTestWindow.h"
#include "QtMenuActions.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowWidget.h"

namespace {

constexpr uint32 kMsgSend = FourCC("send");
constexpr uint32 kMsgRemember = FourCC("rmbr");
constexpr uint32 kMsgSubject = FourCC("subj");
constexpr uint32 kMsgSecurity = FourCC("secl");
constexpr uint32 kMsgClear = FourCC("clea");
constexpr uint32 kMsgFriendSelected = FourCC("lsel");
constexpr uint32 kMsgFriendInvoked = FourCC("linv");
constexpr rgb_color kSelectedRow = {180, 210, 255, 255};

// Records what reaches the application's looper; refuses to quit until the test allows it.
class SampleApp : public BApplication {
public:
    SampleApp() : BApplication("application/x-vnd.qb-sample-test") {}
    void MessageReceived(BMessage* message) override { log.Add(message); }
    void AboutRequested() override { log.Add("AboutRequested"); }
    bool QuitRequested() override {
        if (mayQuit) return true;
        log.Add("QuitRequested");
        return false;
    }
    // Waits until the application thread has handled everything posted to it so far; returns
    // what it received, markers left out.
    std::vector<std::string> Settle() {
        // Messages are handled in the order they were posted, so once this marker is in the log,
        // everything posted before it is too. The log is never emptied, so the second call waits
        // for two markers, the third for three, and the result covers the whole session, not just
        // the time since the last call.
        ++fMarkers;
        PostMessage(kMsgMarker);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // After a timeout the codes logged so far are still returned.
        EXPECT_TRUE(WaitUntil([this] {
            std::vector<std::string> codes = log.Codes();
            return std::count(codes.begin(), codes.end(), Code(kMsgMarker)) >= fMarkers;
        }));
        std::vector<std::string> codes;
        for (const std::string& code : log.Codes())
            if (code != Code(kMsgMarker)) codes.push_back(code);
        return codes;
    }

    MessageLog log;
    // Set by the test's thread and read by the application's, hence atomic.
    std::atomic<bool> mayQuit{false};

private:
    long fMarkers = 0;  // test thread only
};

// A friend's row, drawn as the program's rows draw themselves.
class FriendRow : public BListItem {
public:
    explicit FriendRow(std::string name) : fName(std::move(name)) {}
    void DrawItem(BView* owner, BRect frame, bool complete) override {
        // An unselected row that needs no complete redraw skips the fill and draws its name over
        // what is already there.
        if (IsSelected() || complete) {
            owner->SetHighColor(IsSelected() ? kSelectedRow : rgb_color{255, 255, 255, 255});
            owner->FillRect(frame);
        }
        // The fill above may have left the high colour white or blue, so it is set again before
        // the text.
        owner->SetHighColor(0, 0, 0, 255);
        owner->MovePenTo(frame.left + 4, frame.bottom - 3);
        owner->DrawString(fName.c_str());
    }

private:
    std::string fName;
};

// The second tab's view; it records each attach in the window's log, as the History tab
// refetches on each.
class HistoryView : public BView {
public:
    HistoryView(BRect frame, MessageLog* log)
        : BView(frame, "History", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fLog(log) {}
    void AttachedToWindow() override { fLog->Add("History attached"); }

private:
    MessageLog* fLog;
};

// Every control, laid out like a small writer window. It forwards Send to the application,
// turns its close box into a request to the application, and logs its resizes.
class EveryControlWindow : public ControlTestWindow {
public:
    // The list does not own its rows; rows outlives the window.
    explicit EveryControlWindow(std::vector<std::unique_ptr<FriendRow>>* rows)
        : ControlTestWindow(BRect(100, 50, 539, 449)) {
        // The width is far beyond the window's; the bar takes its parent's width instead, which
        // the first test checks as 439.
        bar = new BMenuBar(BRect(0, 0, 16494, 18), "MenuBar");
        auto* file = new BMenu("File");
        about = new BMenuItem("About", new BMessage(B_ABOUT_REQUESTED));
        file->AddItem(about);
        file->AddSeparatorItem();
        file->AddItem(new BMenuItem("Clear", new BMessage(kMsgClear), 'K'));
        bar->AddItem(file);

        status = new BStringView(BRect(10, 26, 209, 41), "status", "Ready");
        subject = new BTextControl(BRect(10, 48, 289, 67), "subject", "Subject", "",
                                   new BMessage(kMsgSubject), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
        subject->SetDivider(60);
        text = new BTextView(BRect(12, 76, 271, 155), "text", BRect(0, 0, 259, 79),
                             B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
        // The scroll view wraps the text view's frame of 12, 76, 271, 155. The border adds 2 on
        // each side and the vertical bar 14 on the right, which gives 10, 74, 287, 157. Inside it
        // the text keeps its size and moves to 2, 2, 261, 81.
        scroll = new BScrollView("scroll", text, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0, false, true,
                                 B_FANCY_BORDER);

        box = new BBox(BRect(300, 26, 429, 157), "options", B_FOLLOW_RIGHT | B_FOLLOW_TOP);
        box->SetLabel("Options");
        remember = new BCheckBox(BRect(10, 20, 119, 38), "remember", "Remember",
                                 new BMessage(kMsgRemember));
        security = new BPopUpMenu("Security", true, true);
        for (const char* level : {"Public", "Private", "Friends Only"}) {
            auto* message = new BMessage(kMsgSecurity);
            message->AddString("security", level);
            security->AddItem(new BMenuItem(level, message));
        }
        // Marked before the field is made. The menu's last argument lets the label follow the
        // mark, so the field starts with Public.
        security->ItemAt(0)->SetMarked(true);
        securityField =
            new BMenuField(BRect(10, 50, 119, 69), "securityField", "Security", security, true);
        securityField->SetDivider(0);
        box->AddChild(remember);
        box->AddChild(securityField);

        tabs = new BTabView(BRect(10, 165, 429, 349), "tabs", B_WIDTH_FROM_LABEL);
        // The tab container is 417 wide and 161 high, from 1, 22 to 418, 183, so this frame leaves
        // a margin of 4 on all sides. The History view uses the same one.
        friends = new BListView(BRect(4, 4, 413, 157), "Friends", B_SINGLE_SELECTION_LIST,
                                B_FOLLOW_ALL_SIDES);
        friends->SetSelectionMessage(new BMessage(kMsgFriendSelected));
        friends->SetInvocationMessage(new BMessage(kMsgFriendInvoked));
        for (const char* name : {"ada", "grace", "linus"}) {
            // The list keeps plain pointers. Each row is allocated on its own, so it stays where
            // it is when the vector grows and moves its unique_ptrs.
            rows->push_back(std::make_unique<FriendRow>(name));
            friends->AddItem(rows->back().get());
        }
        // The log is the window's own, so attaching shows up in order among the window's messages.
        history = new HistoryView(BRect(4, 4, 413, 157), &log);
        tabs->AddTab(friends);
        tabs->AddTab(history);

        send = new BButton(BRect(349, 360, 429, 383), "send", "Send", new BMessage(kMsgSend),
                           B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);

        // Only the outermost views go into the background. The text is already inside the scroll
        // view, the check box and field are in the box, and the lists of the tabs are in the tab
        // view.
        for (BView* view :
             std::initializer_list<BView*>{bar, status, subject, scroll, box, tabs, send})
            fBackground->AddChild(view);
        send->MakeDefault(true);
        // About goes to the application and not to the window, so the application must exist
        // before this constructor runs.
        about->SetTarget(be_app);
    }

    void MessageReceived(BMessage* message) override {
        // The base class logs the message first, so a press of Send appears in the window's log as
        // well as in the application's.
        ControlTestWindow::MessageReceived(message);
        // Only the code is passed on, without the source and other fields of the original message.
        if (message->what == kMsgSend) be_app->PostMessage(kMsgSend);
    }
    bool QuitRequested() override {
        log.Add("QuitRequested");
        be_app->PostMessage(B_QUIT_REQUESTED);
        // Refusing keeps the window open; whether to quit is left to the application, which has
        // been asked just above.
        return false;
    }
    void FrameResized(float width, float height) override {
        // Be's width is right minus left, so a window 480 pixels wide is logged as 479. The cast
        // drops the decimals that to_string would add to a float.
        log.Add("FrameResized " + std::to_string(int(width)) + "x" + std::to_string(int(height)));
    }

    BMenuBar* bar;
    BMenuItem* about;
    BStringView* status;
    BTextControl* subject;
    BTextView* text;
    BScrollView* scroll;
    BBox* box;
    BCheckBox* remember;
    BPopUpMenu* security;
    BMenuField* securityField;
    BTabView* tabs;
    BListView* friends;
    HistoryView* history;
    BButton* send;
};

// The application on a thread of its own and the window built on another, as the program
// builds its windows from the application thread.
struct Sample {
    std::vector<std::unique_ptr<FriendRow>> rows;  // ends after the window
    // Made before the window, whose constructor uses be_app, and before the runner, which keeps
    // its address.
    SampleApp app;
    ApplicationThread runner{&app};
    EveryControlWindow* window = nullptr;

    Sample() {
        std::thread builder([this] {
            // Building the controls off the GUI thread is part of what is tested: the constructors
            // have to work from any other thread.
            EXPECT_FALSE(GuiThread::IsCurrent());
            window = new EveryControlWindow(&rows);
        });
        // The join makes sure that the window pointer is set and the tree complete before the test
        // thread uses them.
        builder.join();
        window->Show();
    }
    ~Sample() {
        // Must come first, as the application answers a quit request with false until this is set.
        app.mayQuit = true;
        runner.Quit();  // quits the window too
    }
};

// A Frame in its parent's coordinates as Qt's geometry: right and bottom are inclusive.
QRect QtRect(BRect frame) {
    // Be's width is one less than the number of pixels. The string view from 10, 26 to 209, 41 has
    // width 199 and height 15, and becomes a QRect at 10, 26 of 200 by 16.
    return QRect(int(frame.left), int(frame.top), int(frame.Width()) + 1, int(frame.Height()) + 1);
}

QRect GeometryOf(BView* view) {
    // The widget is looked up on the calling thread, and only its geometry is read on the GUI
    // thread. Qt gives it relative to the parent widget, so it can be compared with a view's
    // Frame.
    return GuiThread::Call([widget = view->_Widget()] { return widget->geometry(); });
}

// A point 20 pixels in from the left, where the row's name is, and halfway down. Call it with the
// window locked.
QPoint RowCentre(BListView* list, int32 index) {
    BRect row = list->ItemFrame(index);
    return QPoint(int(row.left) + 20, int((row.top + row.bottom) / 2));
}

QWidget* ListViewport(BListView* list) {
    // A Qt scroll area takes mouse events through its viewport, so clicks on rows must be sent
    // there and not to the scroll area itself.
    return static_cast<QAbstractScrollArea*>(list->_Widget()->Content())->viewport();
}

}  // namespace

TEST(EveryControlWindow, ShowsEachViewAtItsFrameToThePixel) {
    Sample s;
    EveryControlWindow* w = s.window;
    struct Case {
        const char* name;
        BView* view;
        BRect frame;  // in the parent's coordinates
    };
    const Case cases[] = {
        {"menu bar, as wide as the window", w->bar, BRect(0, 0, 439, 18)},
        {"string view", w->status, BRect(10, 26, 209, 41)},
        {"text control", w->subject, BRect(10, 48, 289, 67)},
        {"scroll view, the text grown by border and bar", w->scroll, BRect(10, 74, 287, 157)},
        {"text view inside the border", w->text, BRect(2, 2, 261, 81)},
        {"box", w->box, BRect(300, 26, 429, 157)},
        {"check box in the box", w->remember, BRect(10, 20, 119, 38)},
        {"menu field in the box", w->securityField, BRect(10, 50, 119, 69)},
        {"tab view", w->tabs, BRect(10, 165, 429, 349)},
        {"tab container", w->tabs->ContainerView(), BRect(1, 22, 418, 183)},
        {"list in the first tab", w->friends, BRect(4, 4, 413, 157)},
        {"button", w->send, BRect(349, 360, 429, 383)},
    };
    BRect frames[std::size(cases)];
    {
        // The frames are copied under the lock and compared after it is released, so the test does
        // not hold the lock while GeometryOf waits for the GUI thread.
        BAutolock lock(w);
        for (size_t i = 0; i < std::size(cases); ++i) frames[i] = cases[i].view->Frame();
        EXPECT_EQ(w->tabs->ViewForTab(0), w->friends);
        EXPECT_STREQ(w->tabs->TabAt(1)->Label(), "History");
        EXPECT_EQ(w->history->Window(), nullptr) << "not attached while its tab is not selected";
    }
    EXPECT_EQ(w->Frame(), BRect(100, 50, 539, 449));
    // 539 - 100 + 1 = 440 and 449 - 50 + 1 = 400 pixels.
    EXPECT_EQ(GuiThread::Call([w] { return w->_Widget()->geometry(); }), QRect(100, 50, 440, 400));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(frames[i], cases[i].frame);
        EXPECT_EQ(GeometryOf(cases[i].view), QtRect(cases[i].frame));
    }

    std::string path = std::string(QT_TESTCASE_BUILDDIR) + "/every-control.png";
    // A failure must end the test here, since the picture is read back from this file.
    ASSERT_EQ(WindowSnapshot::SavePng(w, path.c_str()), B_OK);
    QImage image(QString::fromStdString(path));
    // One picture pixel for each window pixel, with no scaling.
    ASSERT_EQ(image.size(), QSize(440, 400));
}

// One session, one action after the other, as a person would use the window: each action's
// messages must have arrived, at the window's and at the application's looper, in this order,
// before the next action starts.
TEST(EveryControlWindow, UserActionsReachTheLoopersInOrder) {
    Sample s;
    EveryControlWindow* w = s.window;
    // The two lists name only what this step adds; the loop below joins them to those of the
    // earlier steps.
    struct Step {
        const char* name;
        std::function<void()> act;  // on the GUI thread
        std::vector<std::string> window;
        std::vector<std::string> app;
        std::function<void()> check;  // with the window locked; may be empty
    };
    // Without a position, QTest clicks the middle of the widget. The content is the Qt control
    // itself, inside the view's widget.
    auto click = [](BView* view) { QTest::mouseClick(view->_Widget()->Content(), Qt::LeftButton); };
    auto field = [w] {
        return static_cast<QLineEdit*>(w->subject->TextView()->_Widget()->Content());
    };
    auto menuBar = [w] { return static_cast<QMenuBar*>(w->bar->_Widget()->Content()); };
    BPoint secondRow, firstRow;
    BRect historyTab;
    {
        // Positions are worked out here under the lock, because the actions run later on the GUI
        // thread without it. They stay right because the steps that use them come before the
        // window is resized.
        BAutolock lock(w);
        secondRow = BPoint(RowCentre(w->friends, 1).x(), RowCentre(w->friends, 1).y());
        firstRow = BPoint(RowCentre(w->friends, 0).x(), RowCentre(w->friends, 0).y());
        historyTab = w->tabs->TabFrame(1);
    }
    auto at = [](BPoint point) { return QPoint(int(point.x), int(point.y)); };
    // The order matters, as steps build on each other: the double click needs another row
    // selected, the later Enter needs the check box still on, and the resize needs History
    // attached.
    const Step steps[] = {
        {"click the check box",
         [&] { click(w->remember); },
         {"rmbr"},
         {},
         [&] { EXPECT_EQ(w->remember->Value(), B_CONTROL_ON); }},
        {"type a subject, then Enter: the field commits, then the default button goes",
         [&] {
             FocusOn(field());
             QTest::keyClicks(field(), "Dinner");
             // One key gives two messages to the window: the field sends its changed subject, then
             // the default button sends Send, which the window passes on to the application.
             QTest::keyClick(field(), Qt::Key_Return);
         },
         {"subj", "send"},
         {"send"},
         [&] { EXPECT_STREQ(w->subject->Text(), "Dinner"); }},
        {"type into the text view: no message",
         [&] {
             auto* editor = static_cast<QTextEdit*>(w->text->_Widget()->Content());
             FocusOn(editor);
             QTest::keyClicks(editor, "Hello");
         },
         {},
         {},
         [&] { EXPECT_STREQ(w->text->Text(), "Hello"); }},
        {"choose Private in the Security field",
         [&] {
             // The pop-up is not opened; its action is triggered directly. The new mark, and with
             // it the field's label, is checked once the message has come.
             QPushButton* button = w->securityField->_Widget()->findChild<QPushButton*>();
             ActionIn(button->menu(), "Private")->trigger();
         },
         {"secl"},
         {},
         [&] {
             EXPECT_EQ(w->security->FindMarked(), w->security->ItemAt(1));
             EXPECT_STREQ(w->securityField->MenuItem()->Label(), "Private");
         }},
        {"click the second friend",
         [&] { QTest::mouseClick(ListViewport(w->friends), Qt::LeftButton, {}, at(secondRow)); },
         {"lsel"},
         {},
         [&] { EXPECT_EQ(w->friends->CurrentSelection(), 1); }},
        {"double click the first friend",
         [&] { QTest::mouseDClick(ListViewport(w->friends), Qt::LeftButton, {}, at(firstRow)); },
         {"lsel", "linv"},
         {},
         [&] { EXPECT_EQ(w->friends->CurrentSelection(), 0); }},
        {"choose About from the File menu",
         [&] { ActionIn(menuBar(), "About")->trigger(); },
         {},
         {"AboutRequested"},
         {}},
        {"Ctrl+K, the Clear shortcut",
         [&] { QTest::keyClick(w->_Widget(), Qt::Key_K, Qt::ControlModifier); },
         {"clea"},
         {},
         {}},
        {"click the History tab",
         [&] {
             // The tab is clicked on the tab view's own widget, 5 pixels right of and 10 below the
             // tab's top left corner.
             QTest::mouseClick(w->tabs->_Widget(), Qt::LeftButton, {},
                               QPoint(int(historyTab.left) + 5, int(historyTab.top) + 10));
         },
         {"History attached"},
         {},
         [&] {
             EXPECT_EQ(w->tabs->Selection(), 1);
             // Selecting another tab detaches the view of the old one, so the list has no window
             // now.
             EXPECT_EQ(w->friends->Window(), nullptr);
         }},
        {"click Send, forwarded to the application",
         [&] { click(w->send); },
         {"send"},
         {"send"},
         {}},
        {"Enter presses the default button",
         [&] {
             // The focus is on the check box, which has been on since the first step. If Enter
             // toggled it instead of pressing Send, its value would now be off.
             FocusOn(w->remember->_Widget()->Content());
             QTest::keyClick(w->_Widget(), Qt::Key_Return);
         },
         {"send"},
         {"send"},
         [&] { EXPECT_EQ(w->remember->Value(), B_CONTROL_ON); }},
        {"drag the window 40 x 20 larger",
         [&] { w->_Widget()->resize(480, 420); },
         {"FrameResized 479x419"},
         {},
         [&] {
             // The window grew by 40 and 20, and each view follows in its own way. The subject and
             // scroll view stretch to the right only, 289 to 329 and 287 to 327; the box keeps its
             // width and moves from 300 to 340; the tab view and the History view in it grow both
             // ways; Send moves by 40 and 20 without growing; the status line stays put.
             EXPECT_EQ(w->bar->Frame(), BRect(0, 0, 479, 18));
             EXPECT_EQ(w->status->Frame(), BRect(10, 26, 209, 41));
             EXPECT_EQ(w->subject->Frame(), BRect(10, 48, 329, 67));
             EXPECT_EQ(w->scroll->Frame(), BRect(10, 74, 327, 157));
             EXPECT_EQ(w->box->Frame(), BRect(340, 26, 469, 157));
             EXPECT_EQ(w->tabs->Frame(), BRect(10, 165, 469, 369));
             EXPECT_EQ(w->history->Frame(), BRect(4, 4, 453, 177));
             EXPECT_EQ(w->send->Frame(), BRect(389, 380, 469, 403));
         }},
        {"the close box asks the application",
         [&] { w->_Widget()->close(); },
         {"QuitRequested"},
         {"QuitRequested"},
         [&] { EXPECT_FALSE(w->IsHidden()); }},
    };
    // Settle returns the whole log each time, so the expected lists grow too. After the second
    // step the window's is rmbr, subj, send and the application's is send.
    std::vector<std::string> windowSoFar, appSoFar;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        GuiThread::Call(step.act);
        windowSoFar.insert(windowSoFar.end(), step.window.begin(), step.window.end());
        appSoFar.insert(appSoFar.end(), step.app.begin(), step.app.end());
        // The window is settled before the application because it forwards messages while handling
        // its own. Once it is done, anything forwarded is already queued ahead of the
        // application's marker. ASSERT ends the session at the first difference, since later steps
        // depend on this one.
        ASSERT_EQ(w->Settle(), windowSoFar);
        ASSERT_EQ(s.app.Settle(), appSoFar);
        // Calling an empty std::function throws, so steps without a check are skipped.
        if (step.check) {
            BAutolock lock(w);
            step.check();
        }
    }

    // The messages carry what the user chose and who sent them.
    BMessage chosen = w->Received(3);
    const char* level = nullptr;
    void* source = nullptr;
    EXPECT_EQ(chosen.FindString("security", &level), B_OK);
    EXPECT_STREQ(level, "Private");
    EXPECT_EQ(w->Received(0).FindPointer("source", &source), B_OK);
    // A void pointer holds just an address, and an object's address may differ from that of one of
    // its bases, so the check box is compared as a BView.
    EXPECT_EQ(source, static_cast<BView*>(w->remember));
    int32 index = -1;
    EXPECT_EQ(w->Received(6).FindInt32("index", &index), B_OK);
    // The double click was on the first friend, so the invocation carries index 0.
    EXPECT_EQ(index, 0);

    // The resized window still shows each view where its frame says.
    std::string path = std::string(QT_TESTCASE_BUILDDIR) + "/every-control-resized.png";
    EXPECT_EQ(WindowSnapshot::SavePng(w, path.c_str()), B_OK);
    // From the resized frames: 469 - 10 + 1 = 460 by 369 - 165 + 1 = 205 for the tab view, and 469
    // - 389 + 1 = 81 by 403 - 380 + 1 = 24 for the button, which kept its size.
    EXPECT_EQ(GeometryOf(w->tabs), QRect(10, 165, 460, 205));
    EXPECT_EQ(GeometryOf(w->send), QRect(389, 380, 81, 24));
}
