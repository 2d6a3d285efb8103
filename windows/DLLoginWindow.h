// The login window: the logo, the user name and password fields, "Remember Password", "Log On"
// and a File menu. It does no work itself: it forwards its commands to the application, and a
// close asks the application to quit.
//
// The window's hooks run in its own thread. The application reads and changes the fields and
// the check box from its thread with the window locked.
#pragma once

#include "BWindow.h"

class BButton;
class BCheckBox;
class BMenu;
class BMenuBar;
class BMenuItem;
class BTextControl;
class DLLogoView;

class DLLoginWindow : public BWindow {
public:
    DLLoginWindow();
    ~DLLoginWindow() override;

    void MessageReceived(BMessage* message) override;
    // Asks the application to quit and answers false: the application's quit sequence closes
    // the window.
    bool QuitRequested() override;

    // The controls the application fills at start-up and reads at log-on and quit.
    BTextControl* UsernameField() const { return fUsername; }
    BTextControl* PasswordField() const { return fPassword; }
    BCheckBox* RememberPasswordBox() const { return fRememberPassword; }

private:
    void _ForwardToApplication(uint32 what);

    BView* fBackground;
    BMenuBar* fMenuBar;
    BMenu* fFileMenu;
    BMenuItem* fSettingsItem;
    BMenuItem* fAboutItem;
    BMenuItem* fQuitItem;
    DLLogoView* fLogo;
    BTextControl* fUsername;
    BTextControl* fPassword;
    BButton* fLogOnButton;
    BCheckBox* fRememberPassword;
};
