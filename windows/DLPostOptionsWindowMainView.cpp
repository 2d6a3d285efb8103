#include "DLPostOptionsWindowMainView.h"

#include "BCheckBox.h"
#include "MessageCodes.h"

DLPostOptionsWindowMainView::DLPostOptionsWindowMainView(BRect frame)
    : BView(frame, "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE) {
    SetViewColor(219, 219, 219);
    fAutoFormat = new BCheckBox(BRect(10, 112, 107, 130), "checkbox", "Auto-Formatting",
                                new BMessage(kMsgNothing), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM,
                                B_WILL_DRAW | B_NAVIGABLE);
    fAutoFormat->SetValue(B_CONTROL_ON);
}

// Controls that were never added are still ours.
DLPostOptionsWindowMainView::~DLPostOptionsWindowMainView() {
    if (!fChildrenAdded) delete fAutoFormat;
}

void DLPostOptionsWindowMainView::AttachedToWindow() {
    if (fChildrenAdded) return;
    fChildrenAdded = true;
    AddChild(fAutoFormat);
}
