#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "BAlert.h"
#include "BAutolock.h"
#include "BButton.h"
#include "BFont.h"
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
