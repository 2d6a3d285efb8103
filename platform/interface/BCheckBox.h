// A check box: a click toggles its value between B_CONTROL_OFF and B_CONTROL_ON and invokes it;
// SetValue changes the box without invoking.
#pragma once

#include "BControl.h"

class QCheckBox;

class BCheckBox : public BControl {
public:
    BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BCheckBox() override;

    void AttachedToWindow() override;

protected:
    void _LabelChanged() override;
    void _ValueChanged() override;
    void _EnabledChanged() override;
    void _WidgetEvent(BMessage* event) override;

private:
    QCheckBox* fBox = nullptr;  // set once in the constructor; the widget is the GUI's
};
