/*
 * Places a drawn label and a one-line field side by side at a divider, and turns what the field
 * reports into messages. Edits and commits reach the control from its text view in the window
 * thread, after the text has been updated, so the handlers can read Text() directly. Traffic the
 * other way, such as completion candidates and accessible names, is posted to the GUI thread as
 * captured copies of the strings. The text view must exist before most methods run, since they
 * forward to it unconditionally.
 */
#include "BTextControl.h"

#include <algorithm>
#include <cmath>

#include "Accessibility.h"
#include "BMessage.h"
#include "BTextView.h"
#include "CompletionList.h"
#include "GuiThread.h"
#include "QtConvert.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

namespace {

// Halfway between two colours: a disabled label's ink.
rgb_color Mix(rgb_color a, rgb_color b) {
    // The channels are added as int, so the sum does not wrap: 200 and 100 give 300, halved to
    // 150. Odd sums round down.
    return make_color(uint8((a.red + b.red) / 2), uint8((a.green + b.green) / 2),
                      uint8((a.blue + b.blue) / 2), 255);
}

// A gap between the label's end and the field, when the divider is chosen for the label, and
// the least one when the divider is given.
constexpr float kLabelGap = 6;
constexpr float kLeastLabelGap = 2;

}  // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label,
                           const char* initialText, BMessage* message, uint32 resizingMode,
                           uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags) {
    // A label 41.3 pixels wide gives 42 + 6 = 48. Without a label the divider keeps its initial 0
    // and the field takes the whole width.
    if (Label()[0] != '\0') fDivider = std::ceil(StringWidth(Label())) + kLabelGap;
    // A label wider than the control would otherwise give the field a left edge beyond its right
    // one.
    fDivider = std::clamp(fDivider, 0.0f, Bounds().right);
    BRect fieldFrame = Bounds();
    fieldFrame.left = fDivider;
    fTextView = new BTextView(fieldFrame, "_input_", this);
    fTextView->SetText(initialText);
    AddChild(fTextView);
    _PushAccessibleName();
}

BTextControl::~BTextControl() = default;

void BTextControl::Draw(BRect) {
    if (Label()[0] == '\0' || fDivider <= 0) return;
    font_height height;
    GetFontHeight(&height);
    // Centres the font's ascent plus descent in the control's pixel rows. With 22 rows, ascent 10
    // and descent 3: (22 - 13) / 2 + 10 = 14.5, floored to 14 so the text sits on a whole pixel.
    float baseline =
        std::floor((Bounds().Height() + 1 - (height.ascent + height.descent)) / 2 + height.ascent);
    rgb_color high = HighColor();
    if (!IsEnabled()) SetHighColor(Mix(high, ViewColor()));
    DrawString(Label(), BPoint(0, baseline));
    SetHighColor(high);
}

void BTextControl::MakeFocus(bool focus) { fTextView->MakeFocus(focus); }

void BTextControl::SetText(const char* text) { fTextView->SetText(text); }

const char* BTextControl::Text() const { return fTextView->Text(); }

BTextView* BTextControl::TextView() const { return fTextView; }

// A label wider than the room left of the divider would hide behind the field: the divider then
// moves right just far enough, and the field narrows. A divider at 0 hides the label on purpose.
void BTextControl::SetDivider(float position) {
    if (position > 0 && Label()[0] != '\0') {
        const float labelWidth = StringWidth(Label());
        // With a label 50.2 wide, a position of 40 becomes 51 + 2 = 53, while 51 is already enough
        // and stays 51.
        if (labelWidth > position) position = std::ceil(labelWidth) + kLeastLabelGap;
    }
    // A negative position ends up as 0, which hides the label like 0 itself.
    fDivider = std::clamp(position, 0.0f, Bounds().right);
    fTextView->MoveTo(fDivider, 0);
    fTextView->ResizeTo(Bounds().right - fDivider, Bounds().Height());
    Invalidate();
    // The accessible label's rectangle is computed from the divider, so it has to be sent again.
    _PushAccessibleName();
}

float BTextControl::Divider() const { return fDivider; }

void BTextControl::SetSpellChecking(std::shared_ptr<SpellChecker> checker) {
    fTextView->SetSpellChecking(std::move(checker));
}

void BTextControl::SetModificationMessage(BMessage* message) {
    fModificationMessage.reset(message);
}

BMessage* BTextControl::ModificationMessage() const { return fModificationMessage.get(); }

void BTextControl::SetCompletionMessage(BMessage* message, const char* separators,
                                        BMessenger target) {
    fCompletionMessage.reset(message);
    fCompletionTarget = std::move(target);
    // The list is made once, with the separators of the first call that has a message; later calls
    // replace just the message and the target.
    if (message == nullptr || fCompletions != nullptr) return;
    fCompletions =
        _Queue()->Create<CompletionList>([](CompletionList*) {}, fTextView->fField, _QueuedWidget(),
                                         StringToQt(separators != nullptr ? separators : ""));
}

void BTextControl::SetCompletions(const std::vector<std::string>& candidates) {
    if (fCompletions == nullptr) return;
    QStringList shown;
    for (const std::string& candidate : candidates) shown.append(StringToQt(candidate.c_str()));
    // The converted strings and the list pointer are captured, not this, so the posted work does
    // not read the control's members from the GUI thread.
    _Queue()->Post([list = fCompletions, shown] { list->SetCandidates(shown); });
}

void BTextControl::_WidgetEvent(BMessage* event) {
    const char* fragment = nullptr;
    if (event->what != CompletionList::kFragmentEdited) {
        BControl::_WidgetEvent(event);
        return;
    }
    // The list stays after the message is set to null, so its events can still arrive and end
    // here.
    if (fCompletionMessage == nullptr || event->FindString("fragment", &fragment) != B_OK) return;
    // The fragment goes into a copy; added to the stored message, fragments would pile up from
    // edit to edit.
    BMessage message(*fCompletionMessage);
    message.AddString(kCompletionFragmentField, fragment);
    fCompletionTarget.SendMessage(&message);
}

void BTextControl::_LabelChanged() {
    Invalidate();
    _PushAccessibleName();
}

// The field carries the name; the label, while it shows, is an item of the control's own.
void BTextControl::_PushAccessibleName() {
    QRect labelRect(0, 0, int(fDivider), Bounds().IntegerHeight() + 1);
    _Queue()->Post([widget = _QueuedWidget(), field = fTextView->_QueuedWidget(),
                    label = StringToQt(Label()), name = StringToQt(AccessibleName()), labelRect] {
        QWidget* input = field->NamedWidget();
        input->setAccessibleName(name.isEmpty() ? Accessibility::NameFromLabel(label) : name);
        AccessibleItems& items = widget->MakeItems(QAccessible::StaticText, true);
        items.SetLabelled(input);
        std::vector<AccessibleItems::Item> shown;
        // With an empty label or a divider at 0 the vector stays empty, so a label that is not
        // drawn is not listed.
        if (!label.isEmpty() && labelRect.width() > 0)
            shown.push_back({widget, label.toStdString(), 0, labelRect, 0});
        items.Assign(shown);
    });
}

void BTextControl::_EnabledChanged() {
    // The field is a view of its own and has to be told; the Invalidate after it redraws the label
    // in its enabled or disabled ink.
    fTextView->_SetFieldEnabled(IsEnabled());
    Invalidate();
}

void BTextControl::_TextEdited() {
    if (fModificationMessage == nullptr) return;
    BMessage message(*fModificationMessage);
    message.AddString(kEditedTextField, Text());
    Invoke(&message);
}

void BTextControl::_TextCommitted(bool byEnter) {
    // Enter commits even an unchanged text. After typing and Enter the flag is false, so leaving
    // the field then sends nothing more.
    if (!byEnter && !fTextView->fUserModified) return;
    fTextView->fUserModified = false;
    Invoke();
}
