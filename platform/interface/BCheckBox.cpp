/*
 * Pairs a QCheckBox on the GUI thread with the control's value. A click travels as an event
 * carrying the new state to _WidgetEvent, while SetValue goes the other way through _ValueChanged.
 */
#include "BCheckBox.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include "GuiThread.h"
#include "QtConvert.h"
#include "ViewWidget.h"

namespace {
constexpr uint32 kToggled = FourCC("_qCT");
}  // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {
    fBox = GuiThread::Create<QCheckBox>(
        [widget = _Widget()](QCheckBox* box) {
            widget->SetContent(box);
            // Only the user's clicks: a programmatic setChecked does not emit clicked.
            QObject::connect(box, &QCheckBox::clicked, box, [widget](bool checked) {
                BMessage event(kToggled);
                event.AddInt32("value", checked ? B_CONTROL_ON : B_CONTROL_OFF);
                widget->PostEvent(event);
            });
        },
        StringToQt(label));
}

BCheckBox::~BCheckBox() = default;

void BCheckBox::AttachedToWindow() {
    BControl::AttachedToWindow();
    _FitLabel(fBox);
}

void BCheckBox::_LabelChanged() {
    GuiThread::Post([box = fBox, text = StringToQt(Label())] { box->setText(text); });
    _FitLabel(fBox);
}

void BCheckBox::_ValueChanged() {
    // Any value other than B_CONTROL_OFF shows as checked. The value is read now, not when the GUI
    // thread runs the call.
    GuiThread::Post([box = fBox, checked = Value() != B_CONTROL_OFF] {
        // setChecked emits toggled when the state changes; the blocker keeps that signal in.
        QSignalBlocker blocker(box);
        box->setChecked(checked);
    });
}

void BCheckBox::_EnabledChanged() {
    GuiThread::Post([box = fBox, enabled = IsEnabled()] { box->setEnabled(enabled); });
}

// The box shows the new state already; the value follows it, then the message goes out.
void BCheckBox::_WidgetEvent(BMessage* event) {
    int32 value;
    if (event->FindInt32("value", &value) != B_OK) return;
    // SetValue would post the state back to the box, where it could arrive after a newer click and
    // undo it.
    SetValueNoUpdate(value);
    Invoke();
}
