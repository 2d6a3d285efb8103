/*
 * Builds the whole control tree in the constructor and afterwards only relays messages. The menu
 * items and the button send their codes to MessageReceived, which passes the settings, about and
 * log-on requests on to be_app. Quitting takes one more step: kMsgQuit becomes B_QUIT_REQUESTED in
 * the window's own queue, so the menu item and the close box both end in QuitRequested.
 */
#include "DLLoginWindow.h"

#include <algorithm>
#include <cstdio>

#include "AppDefs.h"
#include "BApplication.h"
#include "BButton.h"
#include "BCheckBox.h"
#include "BMenu.h"
#include "BMenuBar.h"
#include "BMenuItem.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "BView.h"
#include "DLLogoView.h"
#include "MessageCodes.h"
#include "ProgramVersion.h"

namespace {
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr float kFieldDivider = 50;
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
    // The setting belongs to the text view inside the control, not to the control itself.
    fPassword->TextView()->HideTyping(true);
    // A label that the divider had to make room for moves its field; the two stay aligned.
    const float divider = std::max(fUsername->Divider(), fPassword->Divider());
    // If the label had pushed one divider to 58 while the other stayed at 50, both would become
    // 58.
    fUsername->SetDivider(divider);
    fPassword->SetDivider(divider);

    fLogOnButton =
        new BButton(BRect(13, 296, 184, 319), "Button", "Log On", new BMessage(kMsgLogOn),
                    B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, kControlFlags);

    // This box keeps its width and stays centred when the window widens, while the fields and the
    // button stretch with it.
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
    // The button is in the window by now, so it can be registered there as the one that Enter
    // presses.
    fLogOnButton->MakeDefault(true);

    // "Quillbeam v" takes 11 characters and the terminator one, which leaves 20 for the version;
    // snprintf cuts a longer one.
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
            // The message itself is posted, with whatever fields it carries; the about and log-on
            // cases send on only the code.
            be_app->PostMessage(message);
            break;
        case B_ABOUT_REQUESTED:
            _ForwardToApplication(B_ABOUT_REQUESTED);
            break;
        case kMsgQuit:
            PostMessage(B_QUIT_REQUESTED);
            break;
        case kMsgLogOn:
            _ForwardToApplication(kMsgLogOn);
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
