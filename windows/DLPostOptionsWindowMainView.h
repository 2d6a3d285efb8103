// The Post Options window's content: the mood, journal, picture and security pop-up menus, the
// "Other:" and "Music:" texts, the "Auto-Formatting" box and the three buttons, and below them
// what is set on the entry itself: its "Tags", its "Entry Date" and "Backdate", and the
// "Comments" menu. It makes its
// controls in the constructor, registers their help texts there, and adds them on its first
// attach only. The menus are in radio mode and always show their titles.
//
// Threads: built by the thread that creates the window; used with the window locked.
#pragma once

#include <array>

#include "BView.h"

class BButton;
class BCheckBox;
class BMenu;
class BMenuField;
class BPopUpMenu;
class BTextControl;
class BubbleHelper;

class DLPostOptionsWindowMainView : public BView {
public:
    // The height the controls take; the window is this tall.
    static constexpr float kHeight = 233;

    // help gets the help texts of the controls; none registers nothing.
    DLPostOptionsWindowMainView(BRect frame, BubbleHelper* help);
    ~DLPostOptionsWindowMainView() override;

    void MessageReceived(BMessage* message) override;
    void AttachedToWindow() override;

    BPopUpMenu* MoodMenu() const { return fMoodMenu; }
    BPopUpMenu* JournalMenu() const { return fJournalMenu; }
    BPopUpMenu* PictureMenu() const { return fPictureMenu; }
    BPopUpMenu* SecurityMenu() const { return fSecurityMenu; }
    // The Security menu's "Friend Groups" submenu: one check item per group, filled by the log-on.
    BMenu* GroupsMenu() const { return fGroupsMenu; }
    BTextControl* OtherMood() const { return fOtherMood; }
    BTextControl* Music() const { return fMusic; }
    BTextControl* Tags() const { return fTags; }
    BTextControl* EntryDate() const { return fEntryDate; }
    BCheckBox* BackdateBox() const { return fBackdate; }
    // Radio mode; the field shows the marked choice, "Allowed" at first.
    BPopUpMenu* CommentsMenu() const { return fCommentsMenu; }
    // Marks "Allowed" again.
    void AllowComments();
    BCheckBox* AutoFormatBox() const { return fAutoFormat; }
    BButton* SaveButton() const { return fSave; }

private:
    void _RegisterHelp(BubbleHelper* help);
    // The controls in the order in which they are added.
    std::array<BView*, 14> _Controls() const;

    BPopUpMenu* fMoodMenu;
    BPopUpMenu* fJournalMenu;
    BPopUpMenu* fPictureMenu;
    BPopUpMenu* fSecurityMenu;
    BMenu* fGroupsMenu;
    BMenuField* fMoodField;
    BTextControl* fOtherMood;
    BTextControl* fMusic;
    BButton* fSave;
    BButton* fClear;
    BButton* fTrack;
    BCheckBox* fAutoFormat;
    BMenuField* fJournalField;
    BMenuField* fPictureField;
    BMenuField* fSecurityField;
    BTextControl* fTags;
    BTextControl* fEntryDate;
    BCheckBox* fBackdate;
    BPopUpMenu* fCommentsMenu;
    BMenuField* fCommentsField;
    bool fChildrenAdded = false;
};
