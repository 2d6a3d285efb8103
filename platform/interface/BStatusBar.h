// A bar that fills as work goes on: a line of text above it (the label and the text on the left,
// the trailing label and trailing text on the right), and below the bar itself, filled to the
// current value's share of the maximum. The view draws itself; a screen reader finds a progress
// bar named by its texts. Methods are called with the window locked, as for every view.
#pragma once

#include <string>

#include "BView.h"

class BStatusBar : public BView {
public:
    // Labels may be null for none. The maximum starts at 100 and the value at 0.
    BStatusBar(BRect frame, const char* name, const char* label = nullptr,
               const char* trailingLabel = nullptr);
    ~BStatusBar() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;

    // Adds delta to the value (held between 0 and the maximum) and, when given, replaces the
    // texts.
    void Update(float delta, const char* text = nullptr, const char* trailingText = nullptr);
    // Back to 0 with empty texts and, when given, new labels.
    void Reset(const char* label = nullptr, const char* trailingLabel = nullptr);
    // The value is kept within the new maximum.
    void SetMaxValue(float max);
    float MaxValue() const { return fMax; }
    float CurrentValue() const { return fValue; }
    const char* Label() const { return fLabel.c_str(); }
    const char* Text() const { return fText.c_str(); }
    const char* TrailingText() const { return fTrailingText.c_str(); }
    void SetBarColor(rgb_color color);
    rgb_color BarColor() const { return fBarColor; }

protected:
    std::string _DefaultAccessibleName() const override;

private:
    std::string fLabel;
    std::string fTrailingLabel;
    std::string fText;
    std::string fTrailingText;
    float fMax = 100;
    float fValue = 0;
    rgb_color fBarColor = {50, 150, 255, 255};
};
