// The Post Options window's content. It makes its controls in the constructor and adds them on
// its first attach only; so far the "Auto-Formatting" box, on at construction.
#pragma once

#include "BView.h"

class BCheckBox;

class DLPostOptionsWindowMainView : public BView {
public:
    explicit DLPostOptionsWindowMainView(BRect frame);
    ~DLPostOptionsWindowMainView() override;

    void AttachedToWindow() override;

    BCheckBox* AutoFormatBox() const { return fAutoFormat; }

private:
    BCheckBox* fAutoFormat;
    bool fChildrenAdded = false;
};
