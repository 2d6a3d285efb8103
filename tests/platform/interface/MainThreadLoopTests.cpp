// The program's own arrangement, in a process of its own: the test runs on the main thread,
// so BApplication::Run makes it the GUI thread and runs Qt's loop there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>

#include "BApplication.h"
#include "BView.h"
#include "BWindow.h"
#include "GuiThread.h"

namespace {

class ShowingApp : public BApplication {
public:
    ShowingApp() : BApplication("application/x-vnd.qb-main-loop") {}
    // Runs in the application thread while the main thread runs Qt's loop.
    void ReadyToRun() override {
        auto* window = new BWindow(BRect(10, 10, 209, 109), "Main loop", B_TITLED_WINDOW, 0);
        window->AddChild(new BView(BRect(0, 0, 49, 49), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW));
        window->Show();
        guiIsElsewhere =
            !GuiThread::IsCurrent() && GuiThread::Call([] { return GuiThread::IsCurrent(); });
        windowsWhileRunning = CountWindows();
        PostMessage(B_QUIT_REQUESTED);
    }
    std::atomic<bool> guiIsElsewhere{false};
    std::atomic<int32> windowsWhileRunning{0};
};

}  // namespace

TEST(MainThreadLoop, RunMakesTheMainThreadTheGuiThreadAndReturnsOnceAllIsQuit) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ShowingApp app;
    EXPECT_TRUE(GuiThread::IsCurrent());  // the application's constructor started the GUI here
    EXPECT_GE(app.Run(), 0);
    EXPECT_TRUE(app.guiIsElsewhere);
    EXPECT_EQ(app.windowsWhileRunning.load(), 1);
    EXPECT_EQ(app.CountWindows(), 0);  // the window was quit when the application's loop ended
}
