// The Account Manager: a fixed-size window that will hold the Friends, Friends Of and History
// tabs. Created hidden at start-up; its close box only hides it.
#pragma once

#include "BWindow.h"

class DLAccount : public BWindow {
public:
    DLAccount();
    ~DLAccount() override;

    // Hides the window and answers false.
    bool QuitRequested() override;

    // Empty the lists on log-off and fill them from the server on showing; the window has no
    // lists yet, so there is nothing to empty or fill.
    void CleanUp();
    void FillList();

private:
    BView* fBackground;
};
