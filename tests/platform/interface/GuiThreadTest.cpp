/*
 * Checks that work handed to the GUI thread runs there in the order it was handed over, and that
 * results and new objects come back intact. The tests run on another thread, so a Call doubles as
 * a barrier: once it returns, earlier tasks have run and what they wrote can be read. The last
 * test sets workers, a mover and simulated clicks on two windows at once, with the window lock
 * guarding what the views draw.
 */
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

#include "BAutolock.h"
#include "BButton.h"
#include "BView.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "TestDirectories.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"

TEST(GuiThread, CallsAndPostsRunOnTheGuiThreadInTheirOrder) {
    EXPECT_FALSE(GuiThread::IsCurrent());
    std::vector<int> order;  // touched only on the GUI thread
    // The task refers to a stack variable, which works because the Call that copies the vector
    // below waits for both tasks.
    GuiThread::Post([&order] { order.push_back(1); });
    EXPECT_TRUE(GuiThread::Call([] { return GuiThread::IsCurrent(); }));
    GuiThread::Post([&order] { order.push_back(2); });
    // A call made on the GUI thread runs at once, inside the outer call.
    int nested = GuiThread::Call([] { return GuiThread::Call([] { return 7; }) + 1; });
    EXPECT_EQ(nested, 8);
    EXPECT_EQ(GuiThread::Call([&order] { return order; }), (std::vector<int>{1, 2}));
    std::string text = GuiThread::Call([] { return std::string("moved back"); });
    EXPECT_EQ(text, "moved back");
}

TEST(GuiThread, CreateGivesTheAddressAtOnceAndMakesTheObjectOnTheGuiThreadBeforeLaterTasks) {
    bool setupOnGuiThread = false;  // written on the GUI thread, read after a Call
    QPushButton* button;
    {
        // With the GUI thread held, Create can only hand out an address whose constructor has not
        // run yet. Until the hold ends, the button may be passed to later tasks but not
        // dereferenced here.
        GuiThreadHold hold;
        button = GuiThread::Create<QPushButton>(
            [&setupOnGuiThread](QPushButton* made) {
                setupOnGuiThread = GuiThread::IsCurrent();
                made->setText(made->text() + " and set up");
            },
            QString("made"));
        ASSERT_NE(button, nullptr);
        GuiThread::Post([button] { button->setObjectName("posted after"); });
        EXPECT_TRUE(hold.Released());
    }
    EXPECT_EQ(GuiThread::Call([button] { return button->text(); }), QString("made and set up"));
    EXPECT_EQ(GuiThread::Call([button] { return button->objectName(); }), QString("posted after"));
    EXPECT_TRUE(setupOnGuiThread);
    GuiThread::Call([button] { delete button; });
}

TEST(GuiThread, CallsFromManyThreadsAllComeBack) {
    std::atomic<int> total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&total] {
            // Each thread adds 0 and 1 in turn, 100 over its 200 rounds, so eight threads make 800
            // and a lost result shows.
            for (int i = 0; i < 200; ++i) total += GuiThread::Call([i] { return i % 2; });
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(total.load(), 8 * 100);
}

namespace {

// Draws with state that other threads change under the lock.
class BusyView : public BView {
public:
    BusyView(BRect frame, const char* name) : BView(frame, name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
    void Draw(BRect) override {
        SetHighColor(fColor);
        FillRect(Bounds());
        DrawString(fText.c_str(), BPoint(2, 12));
    }
    void Change(int round) {
        // The products wrap at 256: in round 59, 413 is stored as 157 and 767 as 255.
        fColor = make_color(uint8(round * 7), uint8(round * 13), 200);
        fText = "round " + std::to_string(round);
        Invalidate();
    }

private:
    rgb_color fColor = {0, 0, 0, 255};
    std::string fText;
};

}  // namespace

// Several threads lock two windows and call their views while the user clicks and the GUI
// paints; ThreadSanitizer watches every hand-over.
TEST(GuiThread, ThreadsLockingWindowsAndCallingViewsAtOnceStayConsistent) {
    MessageLog clicks;
    struct ClickWindow : BWindow {
        MessageLog* log;
        ClickWindow(BRect frame, MessageLog* l)
            : BWindow(frame, "busy", B_TITLED_WINDOW, 0), log(l) {}
        void MessageReceived(BMessage* message) override { log->Add(message); }
    };
    BWindow* windows[2] = {new ClickWindow(BRect(10, 10, 209, 209), &clicks),
                           new ClickWindow(BRect(300, 10, 499, 209), &clicks)};
    BusyView* views[2][3];
    BButton* buttons[2];
    for (int w = 0; w < 2; ++w) {
        for (int v = 0; v < 3; ++v) {
            views[w][v] = new BusyView(BRect(0, float(v * 40), 199, float(v * 40 + 39)), "busy");
            windows[w]->AddChild(views[w][v]);
        }
        buttons[w] =
            new BButton(BRect(10, 150, 90, 175), "Button", "Press", new BMessage(FourCC("clik")));
        windows[w]->AddChild(buttons[w]);
        windows[w]->Show();
    }

    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < 60; ++round) {
                // Even and odd threads take opposite windows in the same round. The view index
                // below must follow the window's, or the view would change without its own
                // window's lock.
                BWindow* window = windows[(t + round) % 2];
                BAutolock lock(window);
                BusyView* view = views[(t + round) % 2][round % 3];
                view->Change(round);
                // Over the 60 rounds two threads widen a given view ten times each and two narrow
                // it ten times each, so it ends at its first width.
                view->ResizeBy(round % 2 ? 1 : -1, 0);
                (void)view->StringWidth("width");
                (void)window->Frame();
                if (round % 10 == 0) window->UpdateIfNeeded();
            }
        });
    std::thread mover([&] {
        // At most 20 steps each keep the windows apart: the left one reaches 229 and the right one
        // starts at 300.
        for (int round = 0; round < 40 && !stop; ++round) windows[round % 2]->MoveBy(1, 0);
    });
    std::string path = TestDirectories::Current().Root() + "/busy.png";
    for (int round = 0; round < 20; ++round) {
        GuiThread::Call([button = buttons[round % 2]] {
            QTest::mouseClick(button->_Widget()->Content(), Qt::LeftButton);
        });
        EXPECT_EQ(WindowSnapshot::SavePng(windows[round % 2], path.c_str()), B_OK);
    }
    for (std::thread& worker : workers) worker.join();
    stop = true;
    mover.join();
    // If a click is lost, the wait runs out and returns fewer entries.
    EXPECT_EQ(clicks.WaitFor(20).size(), 20u);
    for (BWindow* window : windows) {
        // Quit is called with the lock held and deletes the window, so nothing is unlocked or
        // deleted afterwards.
        window->Lock();
        window->Quit();
    }
}
