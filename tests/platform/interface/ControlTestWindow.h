// A window for the control tests: a grey background view to put controls on, a log of every
// message the window receives, and a marker that tells when the window thread has handled
// everything posted before it.
#pragma once

#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "BAutolock.h"
#include "BView.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "InterfaceTestSupport.h"

constexpr uint32 kMsgMarker = FourCC("mark");

class ControlTestWindow : public BWindow {
public:
    explicit ControlTestWindow(BRect frame = BRect(100, 100, 499, 399), uint32 flags = 0)
        : BWindow(frame, "Controls", B_TITLED_WINDOW, flags) {
        fBackground = new BView(Bounds(), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
        fBackground->SetViewColor(216, 216, 216);
        AddChild(fBackground);
    }

    void MessageReceived(BMessage* message) override { log.Add(message); }

    // Waits until the window thread has handled whatever was posted to it so far, the widgets'
    // events included (the GUI thread posted them before this is called), and the messages those
    // events sent to the window; returns the codes received, markers left out.
    std::vector<std::string> Settle() {
        for (int round = 0; round < 2; ++round) {
            ++fMarkers;
            PostMessage(kMsgMarker);
            EXPECT_TRUE(WaitUntil([this] {
                std::vector<std::string> codes = log.Codes();
                return std::count(codes.begin(), codes.end(), "mark") >= fMarkers;
            }));
        }
        std::vector<std::string> codes;
        for (const std::string& code : log.Codes())
            if (code != "mark") codes.push_back(code);
        return codes;
    }

    // The index-th message received, markers left out.
    BMessage Received(size_t index) {
        std::vector<std::string> codes = log.Codes();
        for (size_t i = 0; i < codes.size(); ++i)
            if (codes[i] != "mark" && index-- == 0) return log.MessageAt(i);
        return BMessage();
    }

    // Closes the window from the test thread.
    void Close() {
        Lock();
        Quit();
    }

    BView* fBackground;
    MessageLog log;

private:
    long fMarkers = 0;  // posted so far; used by the test thread only
};

// Gives a widget the keyboard focus the way a user's click or Tab would, its window active.
// GUI thread only.
inline void FocusOn(QWidget* widget) {
    widget->window()->activateWindow();
    QApplication::setActiveWindow(widget->window());
    widget->setFocus(Qt::TabFocusReason);
}
