// A line of text that may end in a link, drawn by a native label in the view's font: the link
// in the link colour, underlined. A click on the link, or Enter or Space while it has the
// keyboard (Tab reaches it, and only while there is a link), invokes the view's message with the
// address added as "link". The view hands the address on and opens nothing itself. It takes its
// parent's view and low colours when attached; with no target set by then, the target is its
// window. A screen reader reads the whole line as a label.
#pragma once

#include <string>

#include "BInvoker.h"
#include "BView.h"

class QLabel;

class LinkView : public BView, public BInvoker {
public:
    LinkView(BRect frame, const char* name, BMessage* message,
             uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    ~LinkView() override;

    void AttachedToWindow() override;

    // Shows text, followed by link shown as itself; "" for no link.
    void SetText(const char* text, const char* link = "");
    // The whole line as shown: the text, then the link.
    const char* Text() const;
    const char* Link() const;

protected:
    void _WidgetEvent(BMessage* event) override;
    std::string _DefaultAccessibleName() const override;

private:
    QLabel* fLabel = nullptr;  // set once in the constructor; the widget is the GUI's
    std::string fText;
    std::string fLink;
    std::string fLine;
};
