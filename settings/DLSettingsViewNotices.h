// The Settings window's "Notices" tab: whether Quillbeam tells of the friends' new entries. Its
// controls are added on the first attach, which is when the tab is first selected; until then it
// keeps the value it is given. The box's message goes to the window, which stores it
// (DLSettings). Every method runs with the Settings window locked.
#pragma once

#include "BView.h"

class BBox;
class BCheckBox;
class BStringView;

class DLSettingsViewNotices : public BView {
public:
    explicit DLSettingsViewNotices(BRect frame);
    ~DLSettingsViewNotices() override;

    void AttachedToWindow() override;

    // Shows the setting, in the box once it exists.
    void SetCheckFriends(bool check);
    // Null until the view has first been attached.
    BCheckBox* CheckFriendsBox() const { return fCheckFriends; }

private:
    bool fCheckFriendsValue = true;
    BBox* fBox = nullptr;
    BCheckBox* fCheckFriends = nullptr;
    BStringView* fHint = nullptr;
    bool fChildrenAdded = false;
};
