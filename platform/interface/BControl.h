// The base of the platform's controls: a view with a label, a value, an enabled state and a
// message sent to a target on Invoke. Its state lives here, on our side, under the window lock;
// the Qt widget that draws it follows (docs/interface-guide.md). When no target is set by the
// time the control is attached, the target is its window.
//
// Invoke adds "when" (int64, system_time) and "source" (pointer, the control) to the copy it
// sends.
//
// A control whose label is wider than its frame allows, in the font this system gives it,
// grows to the right until the label fits, once attached and whenever the label changes; its
// neighbours stay where they are.
#pragma once

#include <string>

#include "BInvoker.h"
#include "BView.h"

class QAbstractButton;

class BControl : public BView, public BInvoker {
public:
    BControl(BRect frame, const char* name, const char* label, BMessage* message,
             uint32 resizingMode, uint32 flags);
    ~BControl() override;

    void AttachedToWindow() override;

    virtual void SetLabel(const char* label);
    const char* Label() const;
    virtual void SetValue(int32 value);
    int32 Value() const;
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    status_t Invoke(BMessage* message = nullptr) override;

protected:
    // Keeps the value without telling the widget: for controls whose widget changed first.
    void SetValueNoUpdate(int32 value);
    // The hooks that carry state to the widget, called (in the caller's thread) after the
    // state changed; each control implements them with GuiThread::Call.
    virtual void _LabelChanged();
    virtual void _ValueChanged();
    virtual void _EnabledChanged();
    // Widens the control to the right until button, its native widget (a QCheckBox when
    // isCheckBox, else a QPushButton), shows the whole label; nothing before the control is
    // attached.
    void _FitLabel(QAbstractButton* button, bool isCheckBox);

private:
    std::string fLabel;
    int32 fValue = B_CONTROL_OFF;
    bool fEnabled = true;
};
