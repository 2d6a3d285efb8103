// A frame around a target view, with a vertical and/or a horizontal scroll bar. The scroll view
// is made around the target where the target stands: its frame is the target's frame grown by
// the border on every side and by the bars' thickness, right (vertical bar) and below
// (horizontal bar):
//
//     border:   B_FANCY_BORDER 2 px, B_PLAIN_BORDER 1 px, B_NO_BORDER 0 px
//     bars:     B_V_SCROLL_BAR_WIDTH (14) px wide, B_H_SCROLL_BAR_HEIGHT (14) px high
//
// so a target at (8, 55, 335, 132) with a fancy border and a vertical bar gives a scroll view at
// (6, 53, 351, 134); the target then sits at (2, 2) in it, the bar fills the 14 pixel columns
// right of the target, between the top and bottom borders. The target follows all sides of the
// scroll view.
//
// The bars scroll the target's own scrolling widget (the text of a BTextView, for example),
// following its range both ways. A target without one has nothing to scroll, and its bars stay
// disabled.
#pragma once

#include "BView.h"

class QScrollBar;

constexpr float B_V_SCROLL_BAR_WIDTH = 14.0f;
constexpr float B_H_SCROLL_BAR_HEIGHT = 14.0f;

class BScrollView : public BView {
public:
    // The target becomes the scroll view's child (and the view tree's to delete).
    BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                uint32 flags = 0, bool horizontal = false, bool vertical = false,
                border_style border = B_FANCY_BORDER);
    ~BScrollView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;

    BView* Target() const;
    border_style Border() const;
    bool HasScrollBar(orientation direction) const;

    // The border width for a style: 2, 1 or 0 pixels.
    static float BorderWidth(border_style border);

private:
    BView* fTarget;
    border_style fBorder;
    bool fHorizontal;
    bool fVertical;

    // Set in the constructor; the bars are made and used on the GUI thread.
    QScrollBar* fVerticalBar = nullptr;
    QScrollBar* fHorizontalBar = nullptr;
};
