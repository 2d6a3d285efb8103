// The pop-up menu of journals that the History tab and the Archive share: "default" (the user's
// own) first and marked at the start, then one item per journal the log-on hands over, and which
// of them is chosen. A new log-on's journals replace the previous one's; a journal chosen among
// those gives way to "default" until the new log-on hands it over again.
//
// Threads: used with the lock of the window whose menu field holds the menu.
#pragma once

#include <string>

#include "SupportDefs.h"

class BMessage;
class BPopUpMenu;

class JournalChooser {
public:
    // The items carry messages of this code.
    explicit JournalChooser(uint32 chosenCode);

    // The menu, for a menu field, which then owns it.
    BPopUpMenu* Menu() const { return fMenu; }
    // Empty for the user's own journal ("default"), else the journal's name.
    const std::string& Selected() const { return fSelected; }

    // The item named by the message's "source" becomes the choice; false when the message names
    // none of the menu's own items (a log-on may have removed it while the message waited).
    bool Choose(BMessage* message);
    void Add(const char* journal);
    // Removes every item but "default", which is chosen.
    void Forget();

private:
    BPopUpMenu* fMenu;
    uint32 fChosenCode;
    std::string fSelected;
    // The journal chosen before Forget removed its item, chosen again when it is added again.
    std::string fForgotten;
};
