#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>

#include "BAlert.h"
#include "BButton.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "ViewWidget.h"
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
