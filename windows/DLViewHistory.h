// The Account Manager's "History" tab. It keeps, in order, the journals each log-on hands it
// ("newj" with "usejournal") for its journal menu, and the journal chosen with "hsel", which the
// window hands on: empty for the user's own journal, "default".
//
// Threads: the log-on calls MessageReceived directly on the application's thread, and the view
// then locks its window; the window thread hands "hsel" on with the window locked.
#pragma once

#include <string>
#include <vector>

#include "BView.h"

class BWindow;

class DLViewHistory : public BView {
public:
    // account is the window that holds this view, tab shown or not; it outlives the view.
    explicit DLViewHistory(BWindow* account);
    ~DLViewHistory() override;

    void MessageReceived(BMessage* message) override;
    // Sets the view colour again.
    void AttachedToWindow() override;

    // The journals received so far, and the chosen one; the caller holds the window's lock.
    const std::vector<std::string>& Journals() const { return fJournals; }
    const std::string& SelectedJournal() const { return fSelectedJournal; }

private:
    void _AddJournal(BMessage* message);
    void _ChooseJournal(BMessage* message);

    BWindow* fAccount;
    std::vector<std::string> fJournals;
    std::string fSelectedJournal;
};
