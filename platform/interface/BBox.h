// A frame around a group of child views, with an optional label in its top border. The border is
// B_FANCY_BORDER (an etched line: a shadow line and, one pixel further in, a light line),
// B_PLAIN_BORDER (one shadow line) or B_NO_BORDER. With a label, the top border runs through the
// middle of the label's line height and the label, in the bold system font, interrupts it 10
// pixels from the left edge. Children are placed in the box's own coordinates, as for any view.
// The box takes its parent's view and low colours when it is attached.
#pragma once

#include <string>

#include "BView.h"

class BBox : public BView {
public:
    BBox(BRect frame, const char* name = nullptr,
         uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
         uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
         border_style border = B_FANCY_BORDER);
    ~BBox() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;

    // Null or empty for no label.
    void SetLabel(const char* label);
    const char* Label() const;
    void SetBorder(border_style border);
    border_style Border() const;

protected:
    std::string _DefaultAccessibleName() const override;

private:
    std::string fLabel;
    border_style fBorder;
};
