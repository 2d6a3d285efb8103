// The Account Manager: a fixed-size window that will hold the Friends, Friends Of and History
// tabs. Created hidden at start-up; its close box only hides it.
#pragma once

#include <memory>

#include "BWindow.h"

class HistoryJournals;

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

    // The History tab's handler, to which the log-on hands every journal but "default"; it
    // keeps them for now. The application thread calls it directly; it locks this window.
    HistoryJournals* HistoryHandler() const { return fHistory.get(); }

private:
    BView* fBackground;
    std::unique_ptr<HistoryJournals> fHistory;
};
