/*
 * Holds a value, its maximum and four strings, and paints a progress bar with a line of text from
 * them. Draw works everything out from these fields, so the methods that change them only need to
 * invalidate the view. Those that change a string also push a new accessible name, which is built
 * from the same strings as the painted line.
 */
#include "BStatusBar.h"

#include <algorithm>
#include <cmath>

#include "GuiThread.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

namespace {

constexpr float kBarHeight = 10;
constexpr rgb_color kFrame = {150, 150, 150, 255};
constexpr rgb_color kEmpty = {255, 255, 255, 255};
constexpr rgb_color kTextColor = {0, 0, 0, 255};

// The space goes in only between two non-empty parts, so a missing label or text leaves no stray
// blank.
std::string Joined(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + " " + second;
}

}  // namespace

BStatusBar::BStatusBar(BRect frame, const char* name, const char* label, const char* trailingLabel)
    : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
      fLabel(label != nullptr ? label : ""),
      fTrailingLabel(trailingLabel != nullptr ? trailingLabel : "") {
    _Queue()->Post(
        [widget = _QueuedWidget()] { widget->SetAccessibleRole(QAccessible::ProgressBar); });
    // Pushed from this body, where the labels are set and this class's name override is already in
    // effect.
    _PushAccessibleName();
}

BStatusBar::~BStatusBar() = default;

void BStatusBar::AttachedToWindow() {
    if (Parent() == nullptr) return;
    SetViewColor(Parent()->ViewColor());
    SetLowColor(Parent()->ViewColor());
}

void BStatusBar::Draw(BRect) {
    const BRect bounds = Bounds();
    // The bar takes the lowest 10 pixel rows: with a bottom of 29 it covers rows 20 to 29.
    BRect bar(bounds.left, bounds.bottom - kBarHeight + 1, bounds.right, bounds.bottom);
    const std::string leading = Joined(fLabel, fText);
    const std::string trailing = Joined(fTrailingLabel, fTrailingText);
    if (!leading.empty() || !trailing.empty()) {
        font_height height;
        GetFontHeight(&height);
        const float baseline = bar.top - 2 - std::ceil(height.descent);
        SetHighColor(kTextColor);
        if (!leading.empty()) DrawString(leading.c_str(), BPoint(bounds.left, baseline));
        // Right edges are inclusive, so the 1 added makes the text end on the last pixel column.
        if (!trailing.empty())
            DrawString(trailing.c_str(),
                       BPoint(bounds.right + 1 - StringWidth(trailing.c_str()), baseline));
    }
    SetHighColor(kEmpty);
    FillRect(bar);
    // A maximum of 0 is allowed and shows an empty bar instead of dividing by zero.
    const float share = fMax > 0 ? fValue / fMax : 0;
    // The frame takes one column at each side. A bar 102 pixels wide has Width() 101 and 100
    // columns inside, so a share of 0.25 fills columns left + 1 to left + 25. Below one whole
    // column nothing is filled.
    const float filled = std::floor((bar.Width() - 1) * share);
    if (filled >= 1) {
        SetHighColor(fBarColor);
        FillRect(BRect(bar.left + 1, bar.top + 1, bar.left + filled, bar.bottom - 1));
    }
    SetHighColor(kFrame);
    StrokeRect(bar);
}

void BStatusBar::Update(float delta, const char* text, const char* trailingText) {
    // The clamp needs a maximum of at least 0, which SetMaxValue keeps. Adding 10 to 95 of 100
    // stops at 100. A null text leaves the old one standing, while an empty string clears it.
    fValue = std::clamp(fValue + delta, 0.0f, fMax);
    if (text != nullptr) fText = text;
    if (trailingText != nullptr) fTrailingText = trailingText;
    if (text != nullptr || trailingText != nullptr) _PushAccessibleName();
    Invalidate();
}

void BStatusBar::Reset(const char* label, const char* trailingLabel) {
    fValue = 0;
    fText.clear();
    fTrailingText.clear();
    if (label != nullptr) fLabel = label;
    if (trailingLabel != nullptr) fTrailingLabel = trailingLabel;
    _PushAccessibleName();
    Invalidate();
}

void BStatusBar::SetMaxValue(float max) {
    // A negative maximum becomes 0. Lowering it to 50 while the value is 80 brings the value down
    // to 50.
    fMax = std::max(max, 0.0f);
    fValue = std::min(fValue, fMax);
    Invalidate();
}

void BStatusBar::SetBarColor(rgb_color color) {
    fBarColor = color;
    Invalidate();
}

std::string BStatusBar::_DefaultAccessibleName() const {
    return Joined(Joined(fLabel, fText), Joined(fTrailingLabel, fTrailingText));
}
