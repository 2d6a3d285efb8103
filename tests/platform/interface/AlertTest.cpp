#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ApplicationThread.h"
#include "BAlert.h"
#include "BApplication.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BFont.h"
#include "BMessenger.h"
#include "BScreen.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"
#include "WindowWidget.h"

namespace {

// A looper that records what it handles, to show it goes on while an alert waits.
class Recorder : public BLooper {
public:
    explicit Recorder(MessageLog* log) : BLooper("recorder"), fLog(log) {}
    void MessageReceived(BMessage* message) override { fLog->Add(message); }

private:
    MessageLog* fLog;
};

void Press(BButton* button) {
    GuiThread::Call(
        [widget = button->_Widget()] { QTest::mouseClick(widget->Content(), Qt::LeftButton); });
}

// Go on a thread of its own, as a worker asks; -2 until Go has returned. The alert is made on
// that thread, or earlier by the caller.
class WorkerAlert {
public:
    explicit WorkerAlert(const char* text)
        : fThread([this, text] { fResult = (new BAlert("", text, "OK"))->Go(); }) {}
    explicit WorkerAlert(BAlert* made) : fThread([this, made] { fResult = made->Go(); }) {}
    ~WorkerAlert() { fThread.join(); }
    bool Returned() const { return fResult != -2; }
    int32 Result() const { return fResult; }

private:
    std::atomic<int32> fResult{-2};
    std::thread fThread;
};

// Windows Qt shows, after every task queued so far.
int ShownWindows() {
    return GuiThread::Call([] {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) shown += widget->isVisible();
        return shown;
    });
}

// Its quit sequence has workers ask for alerts, one made before the quit (laid out, with its
// buttons) and one made then, and tells the user something itself.
class QuittingApp : public BApplication {
public:
    QuittingApp() : BApplication("application/x-vnd.qb-alert-quit") {}
    bool QuitRequested() override {
        WorkerAlert before(madeBefore);
        WorkerAlert during("Too late to tell");
        workersReturned = WaitUntil([&] { return before.Returned() && during.Returned(); });
        workerResults = {before.Result(), during.Result()};
        ownResult = (new BAlert("", "The settings could not be saved", "OK"))->Go();
        return true;
    }
    BAlert* madeBefore = nullptr;
    std::atomic<bool> workersReturned{false};
    std::pair<int32, int32> workerResults{-2, -2};  // written before the own alert shows
    std::atomic<int32> ownResult{-2};
};

BAlert* ShownAlert(BApplication* app) {
    for (int32 i = 0; i < app->CountWindows(); i++)
        if (auto* alert = dynamic_cast<BAlert*>(app->WindowAt(i)); alert && !alert->IsHidden())
            return alert;
    return nullptr;
}

}  // namespace

TEST(Alert, GoBlocksOnlyItsCallerUntilAButtonIsPressed) {
    auto* alert = new BAlert("", "Network Error : the server did not answer", "Cancel", "OK",
                             nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
    ASSERT_EQ(alert->CountButtons(), 2);
    BButton* ok = alert->ButtonAt(1);
    std::atomic<int32> result{-2};
    std::thread worker([alert, &result] { result = alert->Go(); });

    ASSERT_TRUE(WaitUntil([alert] { return !alert->IsHidden(); }));
    // Meanwhile the GUI thread answers and other loopers handle their messages.
    MessageLog log;
    auto* other = new Recorder(&log);
    other->Run();
    other->PostMessage(FourCC("ping"));
    EXPECT_EQ(log.WaitFor(1), std::vector<std::string>{"ping"});
    EXPECT_EQ(GuiThread::Call([alert] {
                  return alert->_Widget()->findChild<QLabel*>("text")->text().toStdString();
              }),
              "Network Error : the server did not answer");
    EXPECT_EQ(result.load(), -2);

    Press(ok);
    worker.join();
    EXPECT_EQ(result.load(), 1);
    other->Lock();
    other->Quit();
}

TEST(Alert, EnterPressesTheLastButton) {
    auto* alert = new BAlert("", "Event Updated", "OK");
    std::atomic<int32> result{-2};
    std::thread worker([alert, &result] { result = alert->Go(); });
    ASSERT_TRUE(WaitUntil([alert] { return !alert->IsHidden(); }));
    GuiThread::Call([alert] { QTest::keyClick(alert->_Widget(), Qt::Key_Return); });
    worker.join();
    EXPECT_EQ(result.load(), 0);
}

// A question whose first button is the safe one: Escape and Enter both press it, and without
// the shortcut Escape does nothing in an alert of two buttons.
TEST(Alert, TheButtonChosenForEscapeAndEnterIsPressedByBoth) {
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        auto* alert = new BAlert("", "Delete it?", "Cancel", "Delete", nullptr, B_WIDTH_AS_USUAL,
                                 B_WARNING_ALERT);
        alert->SetShortcut(0, B_ESCAPE);
        {
            BAutolock lock(alert);
            alert->ButtonAt(0)->MakeDefault(true);
        }
        std::atomic<int32> result{-2};
        std::thread worker([alert, &result] { result = alert->Go(); });
        ASSERT_TRUE(WaitUntil([alert] { return !alert->IsHidden(); }));
        GuiThread::Call([alert, key] { QTest::keyClick(alert->_Widget(), key); });
        worker.join();
        EXPECT_EQ(result.load(), 0) << key;
    }
    auto* plain = new BAlert("", "Delete it?", "Cancel", "Delete");
    std::atomic<int32> result{-2};
    std::thread worker([plain, &result] { result = plain->Go(); });
    ASSERT_TRUE(WaitUntil([plain] { return !plain->IsHidden(); }));
    GuiThread::Call([plain] { QTest::keyClick(plain->_Widget(), Qt::Key_Escape); });
    EXPECT_EQ(result.load(), -2);
    Press(plain->ButtonAt(1));
    worker.join();
    EXPECT_EQ(result.load(), 1);
}

TEST(Alert, AnAlertQuitFromElsewhereEndsGo) {
    auto* alert = new BAlert("", "Quit while shown", "OK");
    std::atomic<int32> result{-2};
    std::thread worker([alert, &result] { result = alert->Go(); });
    ASSERT_TRUE(WaitUntil([alert] { return !alert->IsHidden(); }));
    // The application's quit sequence locks and quits every window, alerts included.
    alert->Lock();
    alert->Quit();
    worker.join();
    EXPECT_EQ(result.load(), -1);
}

// Once the application's quit has begun nobody would answer an alert: one that another thread
// asks for then returns -1 at once, unshown, and does not wait for the GUI thread, which may have
// stopped. The thread running the quit request still tells what it must, and once the
// application object is gone alerts show again.
TEST(Alert, AnAlertAskedForOnceTheQuitHasBegunReturnsAtOnceUnshown) {
    auto* app = new QuittingApp;
    {
        ApplicationThread running(app);
        app->madeBefore = new BAlert("", "Made in time", "Cancel", "OK");
        const BMessenger madeBefore(app->madeBefore);
        app->PostMessage(B_QUIT_REQUESTED);
        BAlert* own = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (own = ShownAlert(app)) != nullptr; }));
        EXPECT_STREQ(own->Text(), "The settings could not be saved");
        EXPECT_TRUE(app->workersReturned);
        EXPECT_EQ(app->workerResults, std::pair(-1, -1));
        Press(own->ButtonAt(0));
        EXPECT_TRUE(WaitUntil([&] { return !madeBefore.IsValid(); })) << "the alert stayed";
    }
    EXPECT_EQ(app->ownResult, 0);
    {
        // The application has quit; its object is still there, as while main waits for workers.
        GuiThreadHold stopped;
        {
            WorkerAlert late("Later still");
            EXPECT_TRUE(WaitUntil([&late] { return late.Returned(); }));
            EXPECT_EQ(late.Result(), -1);
        }
        EXPECT_TRUE(stopped.Released()) << "the alert waited for the GUI thread";
    }
    EXPECT_EQ(app->CountWindows(), 0);
    EXPECT_EQ(ShownWindows(), 0);
    delete app;

    auto* alert = new BAlert("", "Shown again", "OK");
    std::atomic<int32> result{-2};
    std::thread worker([alert, &result] { result = alert->Go(); });
    ASSERT_TRUE(WaitUntil([alert] { return !alert->IsHidden(); }));
    Press(alert->ButtonAt(0));
    worker.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(Alert, LongTextsWrapInsideAReadableWidthAndTheScreen) {
    // One line, a word too long for any line, a text long enough for the wide alert, and one
    // longer than the screen.
    const std::string address = "https://" + std::string(60, 'w') + ".example/cgi-bin/log.cgi";
    std::string story;
    for (int i = 0; i < 60; i++) story += "the server said something long ";
    const std::string endless(20000, 'x');
    std::vector<BRect> frames;
    for (const std::string& text :
         {std::string("Short."), "Network Error : the server answered.\n" + address, story,
          endless}) {
        auto* alert =
            new BAlert("", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
        frames.push_back(alert->Frame());
        if (text == story) {
            alert->Show();
            // Once shown, the window's views follow its size.
            EXPECT_TRUE(WaitUntil([alert] {
                BAutolock lock(alert);
                return alert->ChildAt(0)->Parent()->Frame() == alert->Bounds();
            }));
            BAutolock lock(alert);
            // The text and the buttons stay where they were laid out, inside the alert.
            EXPECT_EQ(alert->ChildAt(0)->Frame(), alert->Bounds());
            EXPECT_EQ(alert->ButtonAt(0)->Frame().bottom, alert->Bounds().bottom - 10);
            EXPECT_EQ(WindowSnapshot::SavePng(alert, "alert-long-text.png"), B_OK);
        }
        alert->Lock();
        alert->Quit();
    }
    const float lineHeight = be_plain_font->Size();
    // The address takes lines of its own instead of running past the edge.
    EXPECT_EQ(frames[1].Width(), frames[0].Width());
    EXPECT_GT(frames[1].Height(), frames[0].Height() + 2 * lineHeight);
    // A text of many lines gets more width, but stays readable.
    EXPECT_GT(frames[2].Width(), frames[0].Width());
    EXPECT_LT(frames[2].Width(), 500);
    // However long the text, the alert and its button stay on the screen.
    EXPECT_LE(frames[3].Height(), BScreen().Frame().Height());
    EXPECT_GE(frames[3].top, 0);
}
