/*
 * Builds the about box around its content view, centres it once, and answers each request to close
 * by hiding.
 */
#include "DLAboutWindow.h"

#include <cmath>
#include <cstdio>

#include "BScreen.h"
#include "DLAboutMainView.h"
#include "ProgramVersion.h"

DLAboutWindow::DLAboutWindow()
    : BWindow(BRect(100, 295, 411, 464), "About Quillbeam", B_TITLED_WINDOW, 0,
              B_CURRENT_WORKSPACE) {
    char title[32];
    snprintf(title, sizeof(title), "About Quillbeam v%s", kProgramVersion);
    SetTitle(title);
    SetSizeLimits(0, 1000, 0, 1000);
    fMainView = new DLAboutMainView(BRect(1, 0, 312, 169));
    AddChild(fMainView);
    MoveTo(CenteredOrigin(BScreen(this).Frame(), Frame()));
}

DLAboutWindow::~DLAboutWindow() = default;

// Runs in the window thread: from the close box and from "OK".
bool DLAboutWindow::QuitRequested() {
    Hide();
    // False keeps the window and its thread, so it can be shown again.
    return false;
}

BPoint DLAboutWindow::CenteredOrigin(BRect screenFrame, BRect windowFrame) {
    const int screenWidth = int(std::ceil(screenFrame.right - screenFrame.left));
    const int screenHeight = int(std::ceil(screenFrame.bottom - screenFrame.top));
    const int windowWidth = int(std::ceil(windowFrame.right - windowFrame.left));
    const int windowHeight = int(std::ceil(windowFrame.bottom - windowFrame.top));
    // The halves are whole numbers: a screen 1023 by 767 and a window 311 by 169 give 511 - 155 =
    // 356 and 383 - 84 = 299. A window larger than the screen gets a negative corner.
    return BPoint(float(screenWidth / 2 - windowWidth / 2),
                  float(screenHeight / 2 - windowHeight / 2));
}
