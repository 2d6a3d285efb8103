// The Post Options window's content: the mood, journal, picture and security pop-up menus, the
// "Other:" and "Music:" texts, the "Auto-Formatting" box and the three buttons, and below them
// what is set on the entry itself: its "Tags". It makes its
// controls in the constructor, registers their help texts there, and adds them on its first
// attach only. The menus are in radio mode and always show their titles.
//
// Threads: built by the thread that creates the window; used with the window locked.
#pragma once

#include <array>

#include "BView.h"

class BButton;
class BCheckBox;
class BMenuField;
class BPopUpMenu;
class BTextControl;
class BubbleHelper;

class DLPostOptionsWindowMainView : public BView {
public:
    // The height the controls take; the window is this tall.
    static constexpr float kHeight = 173;

    // help gets the help texts of the controls; none registers nothing.
    DLPostOptionsWindowMainView(BRect frame, BubbleHelper* help);
    ~DLPostOptionsWindowMainView() override;

    void MessageReceived(BMessage* message) override;
    void AttachedToWindow() override;

    BPopUpMenu* MoodMenu() const { return fMoodMenu; }
    BPopUpMenu* JournalMenu() const { return fJournalMenu; }
    BPopUpMenu* PictureMenu() const { return fPictureMenu; }
    BPopUpMenu* SecurityMenu() const { return fSecurityMenu; }
    BTextControl* OtherMood() const { return fOtherMood; }
    BTextControl* Music() const { return fMusic; }
    BTextControl* Tags() const { return fTags; }
    BCheckBox* AutoFormatBox() const { return fAutoFormat; }
    BButton* SaveButton() const { return fSave; }

private:
    void _RegisterHelp(BubbleHelper* help);
    // The controls in the order in which they are added.
    std::array<BView*, 11> _Controls() const;

    BPopUpMenu* fMoodMenu;
    BPopUpMenu* fJournalMenu;
    BPopUpMenu* fPictureMenu;
    BPopUpMenu* fSecurityMenu;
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
    bool fChildrenAdded = false;
};
