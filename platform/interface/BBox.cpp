#include "BBox.h"

#include <cmath>

namespace {

constexpr float kLabelInset = 10;
constexpr float kLabelGap = 2;  // view colour either side of the label

rgb_color Scaled(rgb_color color, float factor) {
    auto channel = [factor](uint8 value) {
        float scaled = std::round(value * factor);
        return uint8(scaled > 255 ? 255 : scaled);
    };
    return make_color(channel(color.red), channel(color.green), channel(color.blue), 255);
}

rgb_color Lighter(rgb_color color) {
    return make_color(uint8(color.red + (255 - color.red) * 3 / 4),
                      uint8(color.green + (255 - color.green) * 3 / 4),
                      uint8(color.blue + (255 - color.blue) * 3 / 4), 255);
}

}  // namespace

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags), fBorder(border) {
    SetFont(be_bold_font);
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
        top += std::floor((height.ascent + height.descent) / 2);
    }
    rgb_color high = HighColor();
    rgb_color shadow = Scaled(ViewColor(), 0.6f);
    BRect frame(bounds.left, top, bounds.right, bounds.bottom);
    if (fBorder == B_FANCY_BORDER) {
        SetHighColor(Lighter(ViewColor()));
        StrokeRect(BRect(frame.left + 1, frame.top + 1, frame.right, frame.bottom));
        SetHighColor(shadow);
        StrokeRect(BRect(frame.left, frame.top, frame.right - 1, frame.bottom - 1));
    } else if (fBorder == B_PLAIN_BORDER) {
        SetHighColor(shadow);
        StrokeRect(frame);
    }
    if (!fLabel.empty()) {
        float width = std::ceil(StringWidth(fLabel.c_str()));
        SetHighColor(ViewColor());
        FillRect(BRect(bounds.left + kLabelInset - kLabelGap, bounds.top,
                       bounds.left + kLabelInset + width + kLabelGap - 1,
                       bounds.top + std::ceil(height.ascent + height.descent)));
        SetHighColor(high);
        DrawString(fLabel.c_str(),
                   BPoint(bounds.left + kLabelInset, bounds.top + std::ceil(height.ascent)));
    }
    SetHighColor(high);
}

void BBox::SetLabel(const char* label) {
    std::string changed = label != nullptr ? label : "";
    if (changed == fLabel) return;
    fLabel = std::move(changed);
    Invalidate();
}

const char* BBox::Label() const { return fLabel.empty() ? nullptr : fLabel.c_str(); }

void BBox::SetBorder(border_style border) {
    if (border == fBorder) return;
    fBorder = border;
    Invalidate();
}

border_style BBox::Border() const { return fBorder; }
