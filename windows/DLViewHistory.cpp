#include "DLViewHistory.h"

#include "BAutolock.h"
#include "BMenuItem.h"
#include "BMessage.h"
#include "BWindow.h"
#include "MessageCodes.h"

DLViewHistory::DLViewHistory(BWindow* account)
    : BView(BRect(5, 5, 348, 217), "History", B_FOLLOW_LEFT | B_FOLLOW_TOP,
            B_WILL_DRAW | B_NAVIGABLE),
      fAccount(account) {
    SetViewColor(216, 216, 216);
}

DLViewHistory::~DLViewHistory() = default;

// Runs in the calling thread: the application's for "newj", the window's for "hsel".
void DLViewHistory::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgNewJournal:
            _AddJournal(message);
            break;
        case kMsgHistoryJournalChosen:
            _ChooseJournal(message);
            break;
        default:
            BView::MessageReceived(message);
    }
}

void DLViewHistory::AttachedToWindow() {
    BView::AttachedToWindow();
    SetViewColor(216, 216, 216);
}

void DLViewHistory::_AddJournal(BMessage* message) {
    const char* journal = nullptr;
    if (message->FindString("usejournal", &journal) != B_OK || journal == nullptr) return;
    BAutolock lock(fAccount);
    fJournals.push_back(journal);
}

// The invoked item names the journal; a message without one keeps the choice.
void DLViewHistory::_ChooseJournal(BMessage* message) {
    BMenuItem* item = nullptr;
    if (message->FindPointer("source", reinterpret_cast<void**>(&item)) != B_OK || item == nullptr)
        return;
    const std::string label = item->Label();
    fSelectedJournal = label == "default" ? "" : label;
}
