/*
 * Sets up the view's colours and font in two steps that a row calls in order, background first,
 * since filling later would cover the text.
 */
#include "ListRowDrawing.h"

#include <algorithm>
#include <string>

#include "BFont.h"
#include "BView.h"

namespace {
constexpr float kRowFontSize = 11;
}  // namespace

void DrawRowBackground(BView* owner, BRect frame, bool selected, bool complete,
                       const RowColors& colors) {
    // An unselected row on a partial redraw is not filled, so what is already there stays.
    if (selected || complete) {
        owner->SetHighColor(selected ? colors.selectedBackground : colors.background);
        owner->FillRect(frame, B_SOLID_HIGH);
    }
    if (selected) {
        owner->SetHighColor(0, 0, 0, 255);
        owner->SetLowColor(255, 255, 255, 255);
        // The mixed pattern alternates the high and low colours, which gives black and white dots.
        owner->StrokeRect(frame, B_MIXED_COLORS);
        owner->SetHighColor(colors.selectedBackground);
    }
    BFont font(be_plain_font);
    font.SetSize(kRowFontSize);
    owner->SetFont(&font, B_FONT_ALL);
}

void DrawRowText(BView* owner, BRect frame, const char* text, bool selected,
                 const RowColors& colors) {
    if (selected) {
        owner->SetLowColor(colors.selectedBackground);
        owner->SetHighColor(colors.selectedText);
    } else {
        owner->SetHighColor(colors.text);
        owner->SetLowColor(colors.background);
    }
    // Line breaks are replaced in a copy, leaving the caller's text unchanged.
    std::string line(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    owner->MovePenTo(frame.left + 2, frame.bottom - 3);
    owner->DrawString(line.c_str());
}
