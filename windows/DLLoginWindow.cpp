#include "DLLoginWindow.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "AppDefs.h"
#include "BApplication.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenu.h"
#include "BMenuBar.h"
#include "BMenuItem.h"
#include "BStringView.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "BView.h"
#include "DLLogoView.h"
#include "MessageCodes.h"
#include "ProgramVersion.h"

namespace {
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr float kFieldDivider = 50;
// Between "Log On" and "Cancel" while they share the row.
constexpr float kButtonGap = 5;
}  // namespace

DLLoginWindow::DLLoginWindow()
    : BWindow(BRect(100, 0, 296, 329), "Quillbeam", B_TITLED_WINDOW, 0, B_CURRENT_WORKSPACE) {
    fBackground =
        new BView(BRect(0, 0, 196, 329), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
    fBackground->SetViewColor(216, 216, 216);

    // The large width lets the bar span any window width.
    fMenuBar = new BMenuBar(BRect(0, 0, 16494, 16), "MenuBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                            B_ITEMS_IN_ROW, true);
    fFileMenu = new BMenu("File", B_ITEMS_IN_COLUMN);
    fSettingsItem = new BMenuItem("Settings", new BMessage(kMsgShowSettings));
    fAboutItem = new BMenuItem("About Quillbeam", new BMessage(B_ABOUT_REQUESTED));
    fQuitItem = new BMenuItem("Quit", new BMessage(kMsgQuit), 'Q');
    fFileMenu->AddItem(fSettingsItem);
    fFileMenu->AddItem(fAboutItem);
    fFileMenu->AddSeparatorItem();
    fFileMenu->AddItem(fQuitItem);
    fMenuBar->AddItem(fFileMenu);

    fLogo = new DLLogoView(BRect(8, 26, 188, 211));

    fUsername = new BTextControl(BRect(10, 220, 188, 239), "tc", "Username", nullptr,
                                 new BMessage(kMsgNothing), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
                                 kControlFlags);
    fUsername->SetDivider(kFieldDivider);

    fPassword = new BTextControl(BRect(10, 243, 188, 262), "tc", "Password", nullptr,
                                 new BMessage(kMsgNothing), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
                                 kControlFlags);
    fPassword->SetDivider(kFieldDivider);
    fPassword->TextView()->HideTyping(true);
    // A label that the divider had to make room for moves its field; the two stay aligned.
    const float divider = std::max(fUsername->Divider(), fPassword->Divider());
    fUsername->SetDivider(divider);
    fPassword->SetDivider(divider);

    fLogOnButton =
        new BButton(BRect(13, 296, 184, 319), "Button", "Log On", new BMessage(kMsgLogOn),
                    B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, kControlFlags);

    fRememberPassword = new BCheckBox(BRect(65, 267, 188, 285), "checkbox", "Remember Password",
                                      new BMessage(kMsgNothing),
                                      B_FOLLOW_H_CENTER | B_FOLLOW_BOTTOM, kControlFlags);

    AddChild(fBackground);
    fBackground->AddChild(fMenuBar);
    fBackground->AddChild(fLogo);
    fBackground->AddChild(fUsername);
    fBackground->AddChild(fPassword);
    fBackground->AddChild(fLogOnButton);
    fBackground->AddChild(fRememberPassword);
    fLogOnButton->MakeDefault(true);

    fCancelButton =
        new BButton(BRect(101, 296, 184, 319), "Button", "Cancel", new BMessage(kMsgCancelLogOn),
                    B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kControlFlags);
    fConnecting = new BStringView(BRect(10, 267, 188, 285), "connecting", "Connecting\u2026",
                                  B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    fConnecting->SetAlignment(B_ALIGN_CENTER);
    fBackground->AddChild(fCancelButton);
    fBackground->AddChild(fConnecting);
    fCancelButton->Hide();
    fConnecting->Hide();

    char title[32];
    snprintf(title, sizeof(title), "Quillbeam v%s", kProgramVersion);
    SetTitle(title);
}

DLLoginWindow::~DLLoginWindow() = default;

// Runs in the window thread. "bx00" and everything unknown is dropped on purpose: typing and
// ticking have no immediate effect.
void DLLoginWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgShowSettings:
            be_app->PostMessage(message);
            break;
        case B_ABOUT_REQUESTED:
            _ForwardToApplication(B_ABOUT_REQUESTED);
            break;
        case kMsgQuit:
            PostMessage(B_QUIT_REQUESTED);
            break;
        case kMsgLogOn:
            _LogOn();
            break;
        case kMsgCancelLogOn:
            _Cancel();
            break;
        default:
            break;
    }
}

// Runs in the window thread.
bool DLLoginWindow::QuitRequested() {
    be_app->PostMessage(B_QUIT_REQUESTED);
    // Answering true would destroy the window and its controls, which the application still reads
    // while it quits.
    return false;
}

// Posts a bare code without fields, so on kMsgLogOn the application has to take the user name and
// password from the controls.
void DLLoginWindow::_ForwardToApplication(uint32 what) { be_app->PostMessage(what); }

void DLLoginWindow::SetCancelAction(std::function<void()> action) {
    fCancelAction = std::move(action);
}

// Runs in the window thread. A second click, or Enter, while the first log-on runs asks nothing.
void DLLoginWindow::_LogOn() {
    if (fUnderWay) return;
    BeginLogOn();
    _ForwardToApplication(kMsgLogOn);
}

// Runs in the window thread, while the application thread waits in the exchange.
void DLLoginWindow::_Cancel() {
    if (fUnderWay && fCancelAction) fCancelAction();
}

void DLLoginWindow::BeginLogOn() {
    if (fUnderWay) return;
    fUnderWay = true;
    fUsername->SetEnabled(false);
    fPassword->SetEnabled(false);
    fLogOnButton->SetEnabled(false);
    const BRect cancel = fCancelButton->Frame();
    const BRect logOn = fLogOnButton->Frame();
    fLogOnButton->ResizeTo(cancel.left - kButtonGap - logOn.left, logOn.Height());
    fCancelButton->Show();
    fRememberPassword->Hide();
    fConnecting->Show();
}

// "Cancel" keeps its place at the right whatever the window's width did meanwhile, so "Log On"
// takes the row back up to its right edge.
void DLLoginWindow::EndLogOn() {
    if (!fUnderWay) return;
    fUnderWay = false;
    const BRect cancel = fCancelButton->Frame();
    const BRect logOn = fLogOnButton->Frame();
    fCancelButton->Hide();
    fConnecting->Hide();
    fRememberPassword->Show();
    fLogOnButton->ResizeTo(cancel.right - logOn.left, logOn.Height());
    fLogOnButton->SetEnabled(true);
    fUsername->SetEnabled(true);
    fPassword->SetEnabled(true);
}

void DLLoginWindow::FocusPassword(bool selectAll) {
    fPassword->MakeFocus(true);
    if (selectAll) fPassword->TextView()->SelectAll();
}
