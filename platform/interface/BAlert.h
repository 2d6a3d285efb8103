// A modal alert: a window of its own with an icon, a text and one to three buttons. Go shows
// it and blocks only the calling thread until a button is pressed, then quits the alert and
// returns the button's index; the GUI thread and every other looper go on meanwhile. Enter
// presses the last button; Escape presses the button of an alert that has only one (SetShortcut
// chooses others). A screen
// reader reads the alert as a dialog named by its text. Go must not be called from the alert's
// own thread.
//
// An alert joins the application's windows (CountWindows, WindowAt, the quit sequence) only as
// Go shows it. Once the application's quit has begun, an alert asked for by any thread but the
// one running the quit request is never shown: Go returns -1 at once (Go with an invoker sends
// nothing), as if the quit sequence had quit it.
#pragma once

#include "BWindow.h"

enum button_width { B_WIDTH_AS_USUAL = 0, B_WIDTH_FROM_WIDEST = 1, B_WIDTH_FROM_LABEL = 2 };
enum alert_type {
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT = 1,
    B_IDEA_ALERT = 2,
    B_WARNING_ALERT = 3,
    B_STOP_ALERT = 4,
};

class BButton;
class BInvoker;

class BAlert : public BWindow {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
           const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);
    ~BAlert() override;

    // Blocks until a button is pressed; returns its index, or -1 when the alert was quit
    // without one or never shown. Deletes the alert.
    int32 Go();
    // Returns at once; when a button is pressed, the invoker's message (none for a null
    // invoker) goes out with "which" (int32) set to the button's index, and the alert quits.
    // B_OK.
    status_t Go(BInvoker* invoker);

    // Quits every alert whose Go waits for an answer, as if the quit sequence had: each Go
    // returns -1. For a quit that must not wait for someone to answer (a signal). Any thread,
    // the GUI thread included; never blocks.
    static void DismissWaiting();

    // B_ESCAPE makes Escape press the button at index (any other key is ignored); call before
    // Go. With ButtonAt(index)->MakeDefault(true), Enter presses it too.
    void SetShortcut(int32 index, char shortcut);

    BButton* ButtonAt(int32 index) const;
    int32 CountButtons() const;
    const char* Text() const;
    alert_type Type() const;

    void MessageReceived(BMessage* message) override;
    // The close box does not close an alert; only its buttons do.
    bool QuitRequested() override;

private:
    struct Data;
    std::unique_ptr<Data> fAlertData;

    bool _Open();
};
