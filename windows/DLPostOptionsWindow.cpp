#include "DLPostOptionsWindow.h"

#include "DLPostOptionsWindowMainView.h"

namespace {
constexpr float kWidth = 300;
constexpr float kHeight = 143;
}  // namespace

DLPostOptionsWindow::DLPostOptionsWindow()
    : BWindow(BRect(100, 100, 400, 243), "Post Options", B_TITLED_WINDOW, 0, B_CURRENT_WORKSPACE) {
    fMainView = new DLPostOptionsWindowMainView(BRect(0, 0, 300, 143));
    AddChild(fMainView);
    // Equal limits: the window cannot be resized.
    SetSizeLimits(kWidth, kWidth, kHeight, kHeight);
}

DLPostOptionsWindow::~DLPostOptionsWindow() = default;

// Runs in the window thread: the close box only hides the window.
bool DLPostOptionsWindow::QuitRequested() {
    Hide();
    return false;
}

BCheckBox* DLPostOptionsWindow::AutoFormatBox() const { return fMainView->AutoFormatBox(); }
