// The writer: the logged-on user's main window, with a subject line, the entry text and the
// "Send", "Clear" and "Post Options" buttons. It decides nothing: every command goes on to the
// application, and a close asks the application to quit.
//
// The window's hooks run in its own thread. The application reads and empties the subject and
// the entry text from its thread with the window locked.
#pragma once

#include "BWindow.h"

class BButton;
class BMenu;
class BMenuBar;
class BMenuItem;
class BScrollView;
class BTextControl;
class BTextView;

class DLWriter : public BWindow {
public:
    DLWriter();
    ~DLWriter() override;

    // Forwards every message to the application; none reaches the base window's handler.
    void MessageReceived(BMessage* message) override;
    // Asks the application to quit and answers false.
    bool QuitRequested() override;
    // Lays the entry text out at the text view's new width.
    void FrameResized(float newWidth, float newHeight) override;

    BTextView* EntryView() const { return fEntryView; }
    BTextControl* SubjectField() const { return fSubject; }

private:
    BView* fMainView;
    BMenuBar* fMenuBar;
    BMenu* fFileMenu;
    BMenuItem* fLogOffItem;
    BMenuItem* fAccountItem;
    BMenuItem* fQuitItem;
    BTextControl* fSubject;
    BTextView* fEntryView;
    BScrollView* fScrollView;
    BButton* fSendButton;
    BButton* fClearButton;
    BButton* fPostOptionsButton;
};
