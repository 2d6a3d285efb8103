#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <memory>

#include "AppDefs.h"
#include "ApplicationThread.h"
#include "BApplication.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenu.h"
#include "BMenuBar.h"
#include "BMenuItem.h"
#include "BTextControl.h"
#include "BView.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "RecordingApp.h"
#include "ViewWidget.h"
#include "WindowWidget.h"

namespace {

constexpr uint32 kMsgNothing = FourCC("bx00");
constexpr uint32 kMsgLogOn = FourCC("bx03");

// A window shaped like the login window: a background view, a button, a check box. It records
// every message and hook, forwards "bx03" to the application, and turns a close into a request
// to the application.
class SampleWindow : public BWindow {
public:
    explicit SampleWindow(MessageLog* log)
        : BWindow(BRect(100, 0, 296, 329), "Sample", B_TITLED_WINDOW, 0), fLog(log) {
        fBackground =
            new BView(BRect(0, 0, 196, 329), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
        fBackground->SetViewColor(216, 216, 216);
        fButton = new BButton(BRect(13, 296, 184, 319), "Button", "Log On", new BMessage(kMsgLogOn),
                              B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
        fCheckBox = new BCheckBox(BRect(65, 267, 188, 285), "checkbox", "Remember Password",
                                  new BMessage(kMsgNothing), B_FOLLOW_BOTTOM | B_FOLLOW_H_CENTER);
        AddChild(fBackground);
        fBackground->AddChild(fButton);
        fBackground->AddChild(fCheckBox);
        fButton->MakeDefault(true);
    }

    void MessageReceived(BMessage* message) override {
        fLog->Add(message);
        if (message->what == kMsgLogOn && be_app != nullptr) be_app->PostMessage(kMsgLogOn);
    }
    bool QuitRequested() override {
        fLog->Add("QuitRequested");
        if (be_app != nullptr) be_app->PostMessage(B_QUIT_REQUESTED);
        return false;
    }
    void FrameMoved(BPoint where) override {
        fLog->Add("FrameMoved " + std::to_string(int(where.x)) + "," +
                  std::to_string(int(where.y)));
    }
    void FrameResized(float width, float height) override {
        fLog->Add("FrameResized " + std::to_string(int(width)) + "x" + std::to_string(int(height)));
    }

    BView* fBackground;
    BButton* fButton;
    BCheckBox* fCheckBox;

private:
    MessageLog* fLog;
};

QRect GeometryOf(BView* view) {
    return GuiThread::Call([widget = view->_Widget()] { return widget->geometry(); });
}

QRect WindowGeometry(BWindow* window) {
    return GuiThread::Call([widget = window->_Widget()] { return widget->geometry(); });
}

void Click(BView* control) {
    GuiThread::Call(
        [widget = control->_Widget()] { QTest::mouseClick(widget->Content(), Qt::LeftButton); });
}

// Runs the application on a thread of its own, as the main thread would, and ends it.
class RunningApp {
public:
    explicit RunningApp(MessageLog* log) : fApp(log, "application/x-vnd.qb-test"), fRunner(&fApp) {}
    ~RunningApp() { Quit(); }
    void Quit() {
        fApp.fMayQuit = true;
        fRunner.Quit();
    }
    RecordingApp fApp;

private:
    ApplicationThread fRunner;
};

}  // namespace

TEST(Window, ShowsItsViewsAtTheirFramesToThePixel) {
    MessageLog log;
    auto* window = new SampleWindow(&log);
    EXPECT_TRUE(window->IsHidden());
    window->Show();
    EXPECT_FALSE(window->IsHidden());

    EXPECT_EQ(window->Frame(), BRect(100, 0, 296, 329));
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 196, 329));
    EXPECT_EQ(WindowGeometry(window), QRect(100, 0, 197, 330));
    EXPECT_EQ(GeometryOf(window->fBackground), QRect(0, 0, 197, 330));
    EXPECT_EQ(GeometryOf(window->fButton), QRect(13, 296, 172, 24));
    EXPECT_EQ(GeometryOf(window->fCheckBox), QRect(65, 267, 124, 19));
    EXPECT_TRUE(GuiThread::Call([window] { return window->_Widget()->isVisible(); }));
    EXPECT_EQ(GuiThread::Call([w = window->fButton->_Widget()] {
                  return static_cast<QPushButton*>(w->Content())->text().toStdString();
              }),
              "Log On");

    window->MoveTo(200, 150);
    EXPECT_EQ(window->Frame(), BRect(200, 150, 396, 479));
    EXPECT_EQ(WindowGeometry(window), QRect(200, 150, 197, 330));

    window->Lock();
    EXPECT_EQ(window->FindView("checkbox"), window->fCheckBox);
    EXPECT_EQ(window->FindView(BPoint(100, 300)), window->fButton);
    EXPECT_EQ(window->FindView(BPoint(5, 5)), window->fBackground);
    EXPECT_EQ(window->fButton->Window(), window);
    EXPECT_EQ(window->fButton->Parent(), window->fBackground);
    EXPECT_EQ(window->ChildAt(0), window->fBackground);
    EXPECT_EQ(window->DefaultButton(), window->fButton);
    window->Quit();
}

TEST(Window, ShowAndHideDoNotNest) {
    MessageLog log;
    auto* window = new SampleWindow(&log);
    window->Show();
    window->Show();
    window->Hide();
    EXPECT_TRUE(window->IsHidden());
    EXPECT_FALSE(GuiThread::Call([window] { return window->_Widget()->isVisible(); }));
    window->Hide();
    window->Show();
    EXPECT_FALSE(window->IsHidden());
    EXPECT_TRUE(GuiThread::Call([window] { return window->_Widget()->isVisible(); }));
    window->Lock();
    window->Quit();
}

TEST(Window, ClicksAndTheCloseBoxReachTheLoopersInOrder) {
    MessageLog appLog;
    RunningApp app(&appLog);
    MessageLog windowLog;
    auto* window = new SampleWindow(&windowLog);
    window->Show();

    // One action after the other, as a person would: a control's message leaves from the
    // window's thread, so it queues behind whatever the GUI thread posted meanwhile.
    Click(window->fCheckBox);
    EXPECT_EQ(windowLog.WaitFor(1).size(), 1u);
    Click(window->fButton);
    EXPECT_EQ(appLog.WaitFor(1).size(), 1u);
    GuiThread::Call([window] { window->_Widget()->close(); });

    std::vector<std::string> expected = {"bx00", "bx03", "QuitRequested"};
    EXPECT_EQ(windowLog.WaitFor(3), expected);
    std::vector<std::string> expectedApp = {"bx03", "QuitRequested"};
    EXPECT_EQ(appLog.WaitFor(2), expectedApp);

    // The messages carry their sender and time; the box took the click's value.
    BMessage tick = windowLog.MessageAt(0);
    void* source = nullptr;
    int64 when = 0;
    EXPECT_EQ(tick.FindPointer("source", &source), B_OK);
    EXPECT_EQ(source, static_cast<BView*>(window->fCheckBox));
    EXPECT_EQ(tick.FindInt64("when", &when), B_OK);
    EXPECT_GT(when, 0);
    {
        BAutolock lock(window);
        EXPECT_EQ(window->fCheckBox->Value(), B_CONTROL_ON);
    }
    // The window answered false: it is still there, shown.
    EXPECT_FALSE(window->IsHidden());
    EXPECT_EQ(be_app->CountWindows(), 1);
    EXPECT_EQ(be_app->WindowAt(0), window);

    // Quitting the application quits the windows left.
    app.Quit();
    EXPECT_EQ(app.fApp.CountWindows(), 0);
}

TEST(Window, EnterPressesTheDefaultButtonAndDisabledControlsStayQuiet) {
    MessageLog log;
    auto* window = new SampleWindow(&log);
    window->Show();
    GuiThread::Call([window] { QTest::keyClick(window->_Widget(), Qt::Key_Return); });
    EXPECT_EQ(log.WaitFor(1), std::vector<std::string>{"bx03"});

    {
        BAutolock lock(window);
        window->fButton->SetEnabled(false);
        window->fCheckBox->SetValue(B_CONTROL_ON);  // programmatic: no message
    }
    GuiThread::Call([window] { QTest::keyClick(window->_Widget(), Qt::Key_Return); });
    Click(window->fButton);
    EXPECT_TRUE(GuiThread::Call([w = window->fCheckBox->_Widget()] {
        return static_cast<QCheckBox*>(w->Content())->isChecked();
    }));
    // A marker posted now arrives after anything the clicks above could have sent.
    window->PostMessage(FourCC("mark"));
    EXPECT_EQ(log.WaitFor(2), (std::vector<std::string>{"bx03", "mark"}));
    window->Lock();
    window->Quit();
}

TEST(Window, UserResizeAndMoveRunTheHooksAfterTheChildrenFollowed) {
    MessageLog log;
    auto* window = new SampleWindow(&log);
    window->Show();
    GuiThread::Call([window] { window->_Widget()->setGeometry(150, 20, 237, 350); });
    EXPECT_EQ(log.WaitFor(2),
              (std::vector<std::string>{"FrameMoved 150,20", "FrameResized 236x349"}));
    EXPECT_EQ(window->Frame(), BRect(150, 20, 386, 369));
    window->Lock();
    EXPECT_EQ(window->fBackground->Frame(), BRect(0, 0, 236, 349));
    EXPECT_EQ(window->fButton->Frame(), BRect(13, 316, 224, 339));    // left-right, bottom
    EXPECT_EQ(window->fCheckBox->Frame(), BRect(85, 287, 208, 305));  // centred, bottom
    window->Quit();
}

TEST(Window, ResizeToKeepsWithinTheSizeLimits) {
    MessageLog log;
    auto* window = new SampleWindow(&log);
    window->SetSizeLimits(367, 16384, 187, 16384);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 367, 329));
    window->ResizeTo(100, 100);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 367, 187));
    window->Show();
    EXPECT_EQ(WindowGeometry(window).size(), QSize(368, 188));
    // A user's attempt to go smaller is held by Qt at the same limit.
    GuiThread::Call([window] { window->_Widget()->resize(50, 50); });
    EXPECT_EQ(WindowGeometry(window).size(), QSize(368, 188));
    window->Lock();
    window->Quit();
}

namespace {

// A drawn view that reads the keys typed while it has the focus.
class KeyView : public BView {
public:
    KeyView(BRect frame, MessageLog* log)
        : BView(frame, "drawn", B_FOLLOW_NONE, B_WILL_DRAW | B_NAVIGABLE), fLog(log) {}
    void KeyDown(const char* bytes, int32 count) override {
        fLog->Add("KeyDown " + std::to_string(count) + " " + std::to_string(int(bytes[0])));
    }

private:
    MessageLog* fLog;
};

// A window without a menu bar that asks to close on B_QUIT_REQUESTED and answers false: a
// text field, a drawn view that takes the focus, and a check box.
class PlainWindow : public BWindow {
public:
    explicit PlainWindow(MessageLog* log)
        : BWindow(BRect(300, 100, 499, 199), "Plain", B_TITLED_WINDOW, 0), fLog(log) {
        auto* background = new BView(Bounds(), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        fField = new BTextControl(BRect(5, 5, 190, 24), "tc", "Name", "", nullptr);
        fDrawn = new KeyView(BRect(5, 30, 50, 60), log);
        fBox = new BCheckBox(BRect(5, 70, 190, 88), "checkbox", "Box", nullptr);
        AddChild(background);
        background->AddChild(fField);
        background->AddChild(fDrawn);
        background->AddChild(fBox);
    }
    void MessageReceived(BMessage* message) override { fLog->Add(message); }
    bool QuitRequested() override {
        fLog->Add("QuitRequested");
        return false;
    }

    BTextControl* fField;
    BView* fDrawn;
    BCheckBox* fBox;

private:
    MessageLog* fLog;
};

// The widget that takes the keyboard for view: its native control, or the view itself.
QWidget* KeyTarget(BView* view) {
    QWidget* widget = view->_Widget();
    if (QWidget* content = view->_Widget()->Content()) widget = content;
    if (auto* edit = widget->findChild<QLineEdit*>()) widget = edit;
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setFocus();
    return widget;
}

}  // namespace

TEST(Window, CtrlWAsksTheWindowToCloseAndCtrlQTheApplicationToQuit) {
    MessageLog appLog;
    RunningApp app(&appLog);
    MessageLog windowLog;
    auto* window = new PlainWindow(&windowLog);
    window->Show();
    // Wherever the focus is: a text field, a view that reads keys itself, a check box.
    size_t logged = 0;
    for (BView* view :
         {static_cast<BView*>(window->fField), window->fDrawn, static_cast<BView*>(window->fBox)}) {
        GuiThread::Call(
            [view] { QTest::keyClick(KeyTarget(view), Qt::Key_W, Qt::ControlModifier); });
        EXPECT_EQ(windowLog.WaitFor(++logged).back(), "QuitRequested") << view->Name();
    }
    EXPECT_FALSE(window->IsHidden());
    EXPECT_TRUE(appLog.Codes().empty());

    GuiThread::Call(
        [window] { QTest::keyClick(KeyTarget(window->fField), Qt::Key_Q, Qt::ControlModifier); });
    EXPECT_EQ(appLog.WaitFor(1), std::vector<std::string>{"QuitRequested"});
    // Only Ctrl with the key alone: Ctrl+Shift+W and a plain "w" are the view's to read.
    GuiThread::Call([window] {
        QWidget* drawn = KeyTarget(window->fDrawn);
        QTest::keyClick(drawn, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(drawn, Qt::Key_W);
    });
    const std::vector<std::string> keys = windowLog.WaitFor(logged + 2);
    ASSERT_EQ(keys.size(), logged + 2);
    EXPECT_EQ(keys[logged].rfind("KeyDown ", 0), 0u);
    EXPECT_EQ(keys[logged + 1], "KeyDown 1 119");
    EXPECT_EQ(appLog.Codes().size(), 1u);

    // A menu item with the shortcut wins: its message goes out, the application hears nothing.
    {
        BAutolock lock(window);
        auto* bar = new BMenuBar(BRect(0, 0, 16494, 16), "MenuBar");
        auto* file = new BMenu("File");
        file->AddItem(new BMenuItem("Quit", new BMessage(FourCC("bx02")), 'Q'));
        bar->AddItem(file);
        window->ChildAt(0)->AddChild(bar);
    }
    GuiThread::Call(
        [window] { QTest::keyClick(KeyTarget(window->fField), Qt::Key_Q, Qt::ControlModifier); });
    EXPECT_EQ(windowLog.WaitFor(logged + 3).back(), "bx02");
    // Whatever reached the application by now comes before this.
    be_app->PostMessage(FourCC("mark"));
    EXPECT_EQ(appLog.WaitFor(2), (std::vector<std::string>{"QuitRequested", "mark"}));
    window->Lock();
    window->Quit();
}
