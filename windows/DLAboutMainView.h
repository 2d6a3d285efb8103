// The about box's content: the icon, the program's name and version in a 20-point font, and an
// "OK" button that asks the window to close. The children are added on the first attach only.
#pragma once

#include "BFont.h"
#include "BView.h"

class BButton;
class BStringView;
class DLIconView;

class DLAboutMainView : public BView {
public:
    explicit DLAboutMainView(BRect frame);
    ~DLAboutMainView() override;

    void AttachedToWindow() override;

    BStringView* TitleString() const { return fTitle; }

private:
    DLIconView* fIcon;
    BStringView* fTitle;
    BFont fTitleFont;
    BButton* fOKButton;
    bool fChildrenAdded = false;
};
