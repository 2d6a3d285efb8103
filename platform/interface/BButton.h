// A push button: a click, or Enter while it is its window's default button, invokes it.
#pragma once

#include "BControl.h"

class QPushButton;

class BButton : public BControl {
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    // Makes this the window's default button (or stops it being so). Before the button is
    // attached, the wish is kept and applied when it is.
    virtual void MakeDefault(bool isDefault);
    bool IsDefault() const;

protected:
    void _LabelChanged() override;
    void _EnabledChanged() override;
    void _WidgetEvent(BMessage* event) override;

private:
    friend class BWindow;
    QPushButton* fButton = nullptr;  // set once in the constructor; the widget is the GUI's
    bool fIsDefault = false;

    void _ShowAsDefault(bool isDefault);
};
