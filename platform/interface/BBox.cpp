/*
 * Draws a labelled border around child views and keeps the label and border style that shape it.
 * The setters store a change and invalidate, so the picture follows when Draw next runs from the
 * stored state. The label doubles as the default accessible name, which is why changing it also
 * pushes that name.
 */
#include "BBox.h"

#include <cmath>

#include "ColorShades.h"
#include "GuiThread.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

namespace {

constexpr float kLabelInset = 10;
constexpr float kLabelGap = 2;  // view colour either side of the label

}  // namespace

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags), fBorder(border) {
    SetFont(be_bold_font);
    // A group of controls, named by its label.
    _Queue()->Post(
        [widget = _QueuedWidget()] { widget->SetAccessibleRole(QAccessible::Grouping); });
}

BBox::~BBox() = default;

void BBox::AttachedToWindow() {
    if (Parent() == nullptr) return;
    SetViewColor(Parent()->ViewColor());
    SetLowColor(Parent()->ViewColor());
}

void BBox::Draw(BRect) {
    BRect bounds = Bounds();
    font_height height;
    float top = bounds.top;
    if (!fLabel.empty()) {
        GetFontHeight(&height);
        // Half the line height, rounded down: ascent 10.5 and descent 2.5 make 13, so the top
        // border runs 6 pixels below the bounds' top.
        top += std::floor((height.ascent + height.descent) / 2);
    }
    rgb_color high = HighColor();
    rgb_color shadow = ScaledColor(ViewColor(), 0.6f);
    BRect frame(bounds.left, top, bounds.right, bounds.bottom);
    if (fBorder == B_FANCY_BORDER) {
        SetHighColor(LighterColor(ViewColor()));
        StrokeRect(BRect(frame.left + 1, frame.top + 1, frame.right, frame.bottom));
        SetHighColor(shadow);
        // Drawn second so that the shadow wins where the two rectangles cross.
        StrokeRect(BRect(frame.left, frame.top, frame.right - 1, frame.bottom - 1));
    } else if (fBorder == B_PLAIN_BORDER) {
        SetHighColor(shadow);
        StrokeRect(frame);
    }
    if (!fLabel.empty()) {
        float width = std::ceil(StringWidth(fLabel.c_str()));
        SetHighColor(ViewColor());
        // Wipes the border behind the label, so it must come after the strokes and before the
        // text. A label 30 wide clears 8 to 41 pixels from the left edge.
        FillRect(BRect(bounds.left + kLabelInset - kLabelGap, bounds.top,
                       bounds.left + kLabelInset + width + kLabelGap - 1,
                       bounds.top + std::ceil(height.ascent + height.descent)));
        SetHighColor(high);
        DrawString(fLabel.c_str(),
                   BPoint(bounds.left + kLabelInset, bounds.top + std::ceil(height.ascent)));
    }
    // With no label, the border branches leave their own colour set; this puts the view's back.
    SetHighColor(high);
}

void BBox::SetLabel(const char* label) {
    std::string changed = label != nullptr ? label : "";
    if (changed == fLabel) return;
    fLabel = std::move(changed);
    Invalidate();
    _PushAccessibleName();
}

std::string BBox::_DefaultAccessibleName() const { return fLabel; }

const char* BBox::Label() const { return fLabel.empty() ? nullptr : fLabel.c_str(); }

void BBox::SetBorder(border_style border) {
    if (border == fBorder) return;
    fBorder = border;
    Invalidate();
}

border_style BBox::Border() const { return fBorder; }
