/*
 * Holds the state shared by controls and passes changes on to the widget through hooks that
 * subclasses override. A setter stores the new state before it calls its hook, because the hooks
 * read it back through the getters. Invoke sends a stamped copy of a message, and _FitLabel
 * measures the label on the GUI thread and widens the control if needed.
 */
#include "BControl.h"

#include <QAbstractButton>

#include "BWindow.h"
#include "GuiThread.h"
#include "LabelFit.h"
#include "OS.h"
#include "QtConvert.h"

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags),
      BInvoker(message, nullptr),
      fLabel(label != nullptr ? label : "") {}

BControl::~BControl() = default;

// Controls take their parent's colours, and their window as the target when none was set.
void BControl::AttachedToWindow() {
    if (Parent() != nullptr) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
    if (!Messenger().IsValid()) SetTarget(Window());
}

void BControl::SetLabel(const char* label) {
    std::string text = label != nullptr ? label : "";
    if (text == fLabel) return;
    fLabel = std::move(text);
    _LabelChanged();
}

const char* BControl::Label() const { return fLabel.c_str(); }

void BControl::SetValue(int32 value) {
    // An unchanged value stops here, so the hook runs for real changes only.
    if (value == fValue) return;
    fValue = value;
    _ValueChanged();
}

void BControl::SetValueNoUpdate(int32 value) { fValue = value; }

int32 BControl::Value() const { return fValue; }

void BControl::SetEnabled(bool enabled) {
    if (enabled == fEnabled) return;
    fEnabled = enabled;
    _EnabledChanged();
}

bool BControl::IsEnabled() const { return fEnabled; }

status_t BControl::Invoke(BMessage* message) {
    if (message == nullptr) message = Message();
    if (message == nullptr) return B_BAD_VALUE;
    // Stamping a copy keeps "when" and "source" from piling up in the stored message at each
    // Invoke.
    BMessage copy(*message);
    copy.AddInt64("when", system_time());
    // With two base classes the address depends on the type it is taken as, so a receiver must
    // cast this pointer back to BView*, not straight to a subclass.
    copy.AddPointer("source", static_cast<BView*>(this));
    return BInvoker::Invoke(&copy);
}

void BControl::_FitLabel(QAbstractButton* button, bool isCheckBox) {
    if (Window() == nullptr) return;
    const BRect bounds = Bounds();
    // Bounds include both edges: a width of 79 covers 80 pixels.
    const QSize size(bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1);
    int overflow = 0;
    if (Window()->_WidgetsMade()) {
        overflow = GuiThread::Call([button, size] { return LabelOverflow(button, size); });
    } else {
        // A window whose widgets are not made yet is measured on a stand-in of the same kind.
        BFont font;
        GetFont(&font);
        overflow = GuiThread::Call([box = isCheckBox, label = StringToQt(Label()), font, size] {
            return StandInLabelOverflow(box, label, FontToQt(font), size);
        });
    }
    // Only ever grows: an overflow of 12 turns 80 pixels into 92, and a shorter label later does
    // not shrink the control again.
    if (overflow > 0) ResizeBy(float(overflow), 0);
}

void BControl::_LabelChanged() {}
void BControl::_ValueChanged() {}
void BControl::_EnabledChanged() {}
