// The Account Manager's history handler for now: it keeps, in order, the journals that each
// log-on hands to the History tab ("newj" with "usejournal"), so the tab's journal menu can be
// built from them. The log-on calls MessageReceived directly on the application's thread; the
// handler then locks its own window.
#pragma once

#include <string>
#include <vector>

#include "BHandler.h"

class HistoryJournals : public BHandler {
public:
    HistoryJournals();
    ~HistoryJournals() override;

    void MessageReceived(BMessage* message) override;

    // The journals received so far; the caller holds the window's lock.
    const std::vector<std::string>& Journals() const { return fJournals; }

private:
    void _AddJournal(BMessage* message);

    std::vector<std::string> fJournals;
};
