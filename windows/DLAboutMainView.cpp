/*
 * Makes the about box's children at fixed places in the constructor and adds them on the first
 * attach, the point where their ownership passes from this class to the view tree.
 */
#include "DLAboutMainView.h"

#include <cstdio>

#include "AppDefs.h"
#include "BButton.h"
#include "BStringView.h"
#include "DLIconView.h"
#include "ProgramVersion.h"

namespace {
constexpr uint32 kChildFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr float kTitleSize = 20;
}  // namespace

DLAboutMainView::DLAboutMainView(BRect frame)
    : BView(frame, "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE),
      fTitleFont(be_plain_font) {
    fTitleFont.SetSize(kTitleSize);
    fIcon = new DLIconView(BRect(9, 10, 42, 43));
    fTitle = new BStringView(BRect(52, 10, 250, 43), "TitleString", "Quillbeam",
                             B_FOLLOW_LEFT | B_FOLLOW_TOP, kChildFlags);
    // Room for 31 characters and the closing zero; snprintf cuts a longer text.
    char text[32];
    snprintf(text, sizeof(text), "Quillbeam v%s", kProgramVersion);
    fTitle->SetText(text);
    fTitle->SetFont(&fTitleFont, B_FONT_ALL);
    // With no target of its own, the button's message goes to the window.
    fOKButton =
        new BButton(BRect(261, 136, 301, 160), "OKButton", "OK", new BMessage(B_QUIT_REQUESTED),
                    B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kChildFlags);
}

// Children that were never added are still ours.
DLAboutMainView::~DLAboutMainView() {
    // Once added, the children are deleted by BView with their parent, so deleting them here would
    // free them twice.
    if (fChildrenAdded) return;
    delete fIcon;
    delete fTitle;
    delete fOKButton;
}

void DLAboutMainView::AttachedToWindow() {
    if (fChildrenAdded) return;
    // A view can be attached again after it was removed; the flag keeps children that already have
    // a parent from being added again.
    fChildrenAdded = true;
    AddChild(fIcon);
    AddChild(fTitle);
    AddChild(fOKButton);
}
