// A line of text drawn in the view's font and high colour, aligned left, right or centred in the
// view's width and centred in its height. It takes its parent's view and low colours when it is
// attached. A text wider than the view in this system's font widens the view to the right, once
// attached and whenever the text changes. A screen reader reads it as a label with its text.
#pragma once

#include <string>

#include "BView.h"

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text,
                uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    ~BStringView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;

    void SetText(const char* text);
    const char* Text() const;
    void SetAlignment(alignment flag);
    alignment Alignment() const;

protected:
    std::string _DefaultAccessibleName() const override;

private:
    void _FitText();

    std::string fText;
    alignment fAlignment = B_ALIGN_LEFT;
};
