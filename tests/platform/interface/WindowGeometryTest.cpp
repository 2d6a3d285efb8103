#include <QCoreApplication>
#include <QWidget>
#include <mutex>
#include <vector>

#include "BWindow.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"
#include "WindowWidget.h"

namespace {

constexpr uint32 kMsgMarker = FourCC("mark");

// Records every frame its hooks are told, and answers markers so the test knows when the
// window thread has handled what was posted before them.
class GeometryWindow : public BWindow {
public:
    explicit GeometryWindow(BRect frame) : BWindow(frame, "Geometry", B_TITLED_WINDOW, 0) {}

    void FrameMoved(BPoint where) override {
        std::lock_guard lock(fMutex);
        fMoves.push_back(where);
    }
    void FrameResized(float width, float height) override {
        std::lock_guard lock(fMutex);
        fSizes.push_back(BPoint(width, height));
    }
    void MessageReceived(BMessage* message) override {
        if (message->what == kMsgMarker) fLog.Add(message);
    }

    // Lets the GUI thread deliver whatever the window system still has for the window, then
    // waits until the window thread has handled what that posted.
    void Settle() {
        for (int round = 0; round < 3; ++round) {
            GuiThread::Call([] { QCoreApplication::processEvents(); });
            PostMessage(kMsgMarker);
            ++fMarkers;
            ASSERT_EQ(fLog.WaitFor(fMarkers).size(), fMarkers);
        }
    }

    std::vector<BPoint> Moves() {
        std::lock_guard lock(fMutex);
        return fMoves;
    }
    std::vector<BPoint> Sizes() {
        std::lock_guard lock(fMutex);
        return fSizes;
    }

private:
    std::mutex fMutex;
    std::vector<BPoint> fMoves, fSizes;
    MessageLog fLog;
    size_t fMarkers = 0;
};

QRect GeometryOf(BWindow* window) {
    return GuiThread::Call([widget = window->_Widget()] { return widget->geometry(); });
}

}  // namespace

// The show's own report of the frame from before MoveTo and ResizeTo must not undo them, nor
// reach the hooks.
TEST(WindowGeometry, MoveAndResizeRightAfterShowStayOnceTheEventsSettle) {
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        auto* window = new GeometryWindow(BRect(100, 100, 299, 199));
        const BRect wanted(300 + i, 250, 450 + i, 370);
        window->Show();
        window->MoveTo(wanted.LeftTop());
        window->ResizeTo(wanted.Width(), wanted.Height());
        EXPECT_EQ(window->Frame(), wanted);
        window->Settle();
        EXPECT_EQ(window->Frame(), wanted);
        EXPECT_EQ(window->Bounds(), BRect(0, 0, 150, 120));
        EXPECT_EQ(GeometryOf(window), QRect(300 + i, 250, 151, 121));
        for (BPoint where : window->Moves()) EXPECT_EQ(where, wanted.LeftTop());
        for (BPoint size : window->Sizes()) EXPECT_EQ(size, BPoint(150, 120));
        window->Lock();
        window->Quit();
    }
}

// What the user does after the program's own changes still reaches the frame and the hooks.
TEST(WindowGeometry, AUserMoveAfterMoveToIsReported) {
    auto* window = new GeometryWindow(BRect(100, 100, 299, 199));
    window->Show();
    window->MoveTo(BPoint(200, 150));
    window->ResizeTo(180, 90);
    window->Settle();
    GuiThread::Call([widget = window->_Widget()] { widget->setGeometry(400, 300, 201, 101); });
    window->Settle();
    EXPECT_EQ(window->Frame(), BRect(400, 300, 600, 400));
    ASSERT_FALSE(window->Moves().empty());
    EXPECT_EQ(window->Moves().back(), BPoint(400, 300));
    ASSERT_FALSE(window->Sizes().empty());
    EXPECT_EQ(window->Sizes().back(), BPoint(200, 100));
    window->Lock();
    window->Quit();
}
