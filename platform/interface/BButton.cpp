/*
 * Connects a Qt push button to the control's state. A click becomes a posted kClicked event, which
 * _WidgetEvent turns into Invoke, while label, enabled and default changes travel the other way as
 * jobs posted to the widget queue. Default status is arranged with the window, which reports back
 * through _ShowAsDefault.
 */
#include "BButton.h"

#include <QPushButton>

#include "BWindow.h"
#include "GuiThread.h"
#include "QtConvert.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

namespace {
constexpr uint32 kClicked = FourCC("_qBC");
}  // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {
    fButton = _Queue()->Create<QPushButton>(
        [widget = _QueuedWidget()](QPushButton* button) {
            // Leaves the default mark to _ShowAsDefault alone; Qt could otherwise make a focused
            // button the default by itself.
            button->setAutoDefault(false);
            widget->SetContent(button);
            QObject::connect(button, &QPushButton::clicked, button,
                             [widget] { widget->PostEvent(BMessage(kClicked)); });
        },
        StringToQt(label));
}

BButton::~BButton() = default;

void BButton::AttachedToWindow() {
    BControl::AttachedToWindow();
    if (fIsDefault) Window()->SetDefaultButton(this);
    _FitLabel(fButton, false);
}

void BButton::DetachedFromWindow() {
    if (Window()->DefaultButton() == this) {
        Window()->SetDefaultButton(nullptr);
        // Must follow the SetDefaultButton call, since being dropped as default clears this flag
        // through _ShowAsDefault.
        fIsDefault = true;  // a wish kept for the next window
    }
    BControl::DetachedFromWindow();
}

void BButton::MakeDefault(bool isDefault) {
    if (Window() == nullptr) {
        fIsDefault = isDefault;
        return;
    }
    // Passing false gives up the role only if this button holds it, so another default button is
    // left alone.
    if (isDefault)
        Window()->SetDefaultButton(this);
    else if (Window()->DefaultButton() == this)
        Window()->SetDefaultButton(nullptr);
}

bool BButton::IsDefault() const { return fIsDefault; }

// Called by the window when it makes this button its default one, or stops.
void BButton::_ShowAsDefault(bool isDefault) {
    fIsDefault = isDefault;
    // Captures the widget pointer and the value, not this, so the job reads no fields of the
    // control later.
    _Queue()->Post([button = fButton, isDefault] { button->setDefault(isDefault); });
}

void BButton::_LabelChanged() {
    _Queue()->Post([button = fButton, text = StringToQt(Label())] { button->setText(text); });
    _FitLabel(fButton, false);
}

void BButton::_EnabledChanged() {
    _Queue()->Post([button = fButton, enabled = IsEnabled()] { button->setEnabled(enabled); });
}

void BButton::_WidgetEvent(BMessage* event) {
    // The click arrives as a posted event, so the button may have been disabled since it was made.
    if (event->what == kClicked && IsEnabled()) Invoke();
}
