/*
 * Draws one line of text and keeps its view wide enough for it. Fitting needs a window, so it is
 * done on attachment and again at each change of text. A change of text also redraws the view and
 * pushes the accessible name, whereas a change of alignment only redraws.
 */
#include "BStringView.h"

#include <cmath>

#include "GuiThread.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags), fText(text != nullptr ? text : "") {
    _Queue()->Post(
        [widget = _QueuedWidget()] { widget->SetAccessibleRole(QAccessible::StaticText); });
    _PushAccessibleName();
}

BStringView::~BStringView() = default;

void BStringView::AttachedToWindow() {
    _FitText();
    if (Parent() == nullptr) return;
    SetViewColor(Parent()->ViewColor());
    SetLowColor(Parent()->ViewColor());
}

// Only ever widens the view, so a shorter text does not shrink it back. A text 120.4 wide in a
// view of 100 pixels overflows by 20.4, and the view grows by 21.
void BStringView::_FitText() {
    if (Window() == nullptr || fText.empty()) return;
    const float overflow = StringWidth(fText.c_str()) - (Bounds().Width() + 1);
    if (overflow > 0) ResizeBy(std::ceil(overflow), 0);
}

void BStringView::Draw(BRect) {
    if (fText.empty()) return;
    font_height height;
    GetFontHeight(&height);
    BRect bounds = Bounds();
    // This is negative if the text is wider than the view, and right or centred text then starts
    // left of the bounds.
    float room = bounds.Width() + 1 - StringWidth(fText.c_str());
    float x = bounds.left;
    if (fAlignment == B_ALIGN_RIGHT)
        x += room;
    else if (fAlignment == B_ALIGN_CENTER)
        x += std::floor(room / 2);
    // Centres ascent plus descent in the height, then goes down to the baseline. With 20 rows,
    // ascent 11 and descent 3, the baseline is (20 - 14) / 2 + 11 = 14 below the top.
    float y = bounds.top + std::floor((bounds.Height() + 1 - (height.ascent + height.descent)) / 2 +
                                      height.ascent);
    DrawString(fText.c_str(), BPoint(x, y));
}

void BStringView::SetText(const char* text) {
    // The copy is made before fText changes, so the argument may point into the string that Text()
    // returned.
    std::string changed = text != nullptr ? text : "";
    if (changed == fText) return;
    fText = std::move(changed);
    _FitText();
    Invalidate();
    _PushAccessibleName();
}

std::string BStringView::_DefaultAccessibleName() const { return fText; }

const char* BStringView::Text() const { return fText.c_str(); }

void BStringView::SetAlignment(alignment flag) {
    if (flag == fAlignment) return;
    fAlignment = flag;
    Invalidate();
}

alignment BStringView::Alignment() const { return fAlignment; }
