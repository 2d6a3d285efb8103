// The login window: the logo, the user name and password fields, "Remember Password", "Log On"
// and a File menu. It does no work itself: it forwards its commands to the application, and a
// close asks the application to quit. From the click on "Log On" until the application ends the
// log-on, the fields and "Log On" are disabled, "Connecting…" stands in the check box's place and
// "Cancel" beside "Log On" ends the exchange at once.
//
// The window's hooks run in its own thread. The application reads and changes the fields and
// the check box from its thread with the window locked, and so calls SetCancelAction, the
// log-on pair and FocusPassword.
#pragma once

#include <functional>

#include "BWindow.h"

class BButton;
class BCheckBox;
class BMenu;
class BMenuBar;
class BMenuItem;
class BStringView;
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

    // What "Cancel" does, on the window's thread: it must end the exchange without waiting.
    void SetCancelAction(std::function<void()> action);
    // Disables the fields and "Log On" and offers "Cancel"; the window does so itself at the
    // click. EndLogOn undoes it.
    void BeginLogOn();
    void EndLogOn();
    bool LogOnUnderWay() const { return fUnderWay; }
    // Puts the caret in "Password"; selectAll selects what it holds, to be typed over.
    void FocusPassword(bool selectAll);

private:
    void _ForwardToApplication(uint32 what);
    void _LogOn();
    void _Cancel();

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
    BButton* fCancelButton;
    BStringView* fConnecting;
    std::function<void()> fCancelAction;
    bool fUnderWay = false;
};
