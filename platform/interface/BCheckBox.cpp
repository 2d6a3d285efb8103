/*
 * Keeps a Qt check box and the control's value in step in both directions. A user's click posts
 * the new state as an event, from which _WidgetEvent stores the value and invokes; a value set by
 * the program is posted to the box and invokes nothing.
 */
#include "BCheckBox.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include "GuiThread.h"
#include "QtConvert.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

namespace {
constexpr uint32 kToggled = FourCC("_qCT");
}  // namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
                     uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {
    fBox = _Queue()->Create<QCheckBox>(
        [widget = _QueuedWidget()](QCheckBox* box) {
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
    _FitLabel(fBox, true);
}

void BCheckBox::_LabelChanged() {
    _Queue()->Post([box = fBox, text = StringToQt(Label())] { box->setText(text); });
    _FitLabel(fBox, true);
}

void BCheckBox::_ValueChanged() {
    // Any value but B_CONTROL_OFF shows as checked.
    _Queue()->Post([box = fBox, checked = Value() != B_CONTROL_OFF] {
        // Silences the toggled signal that setChecked emits on a change.
        QSignalBlocker blocker(box);
        box->setChecked(checked);
    });
}

void BCheckBox::_EnabledChanged() {
    _Queue()->Post([box = fBox, enabled = IsEnabled()] { box->setEnabled(enabled); });
}

// The box shows the new state already; the value follows it, then the message goes out.
void BCheckBox::_WidgetEvent(BMessage* event) {
    int32 value;
    // An event without a value changes nothing and sends nothing.
    if (event->FindInt32("value", &value) != B_OK) return;
    // Going through SetValue would post this state back to the box, and after two quick clicks the
    // first event could undo what the second already shows.
    SetValueNoUpdate(value);
    Invoke();
}
