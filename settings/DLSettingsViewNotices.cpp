/*
 * Shows one check box whose value can be set before or after the box exists. The setter records
 * the value in either case, and the first attach starts the box with it.
 */
#include "DLSettingsViewNotices.h"

#include "BBox.h"
#include "BCheckBox.h"
#include "BMessage.h"
#include "BStringView.h"
#include "MessageCodes.h"
#include "SettingsTabStyle.h"

DLSettingsViewNotices::DLSettingsViewNotices(BRect frame)
    : BView(frame, "Notices", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE) {
    SetViewColor(216, 216, 216);
}

DLSettingsViewNotices::~DLSettingsViewNotices() = default;

void DLSettingsViewNotices::SetCheckFriends(bool check) {
    fCheckFriendsValue = check;
    // Before the first attach fCheckFriends is null, and only the recorded value changes.
    if (fChildrenAdded) fCheckFriends->SetValue(check ? B_CONTROL_ON : B_CONTROL_OFF);
}

void DLSettingsViewNotices::AttachedToWindow() {
    BView::AttachedToWindow();
    if (fChildrenAdded) return;

    fBox = new BBox(BRect(6, 4, 336, 84), "box", B_FOLLOW_ALL_SIDES, kSettingsBoxFlags,
                    B_FANCY_BORDER);
    fBox->SetLabel("Friends");
    AddChild(fBox);

    fCheckFriends = new BCheckBox(
        BRect(10, 22, 319, 40), "checkbox", "Notify me of friends' new entries",
        new BMessage(kMsgCheckFriends), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, kSettingsControlFlags);
    // Later clicks do not change fCheckFriendsValue; it is read only here, on the first attach, so
    // it need not follow them.
    fCheckFriends->SetValue(fCheckFriendsValue ? B_CONTROL_ON : B_CONTROL_OFF);
    fBox->AddChild(fCheckFriends);

    fHint = new BStringView(BRect(12, 50, 319, 62), "StringView",
                            "Asked while you are logged on, at most once a minute.",
                            B_FOLLOW_LEFT | B_FOLLOW_TOP, kSettingsControlFlags);
    fBox->AddChild(fHint);

    fChildrenAdded = true;
}
