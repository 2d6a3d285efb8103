#include "HistoryJournals.h"

#include "BAutolock.h"
#include "BLooper.h"
#include "BMessage.h"
#include "MessageCodes.h"

HistoryJournals::HistoryJournals() : BHandler("HistoryJournals") {}

HistoryJournals::~HistoryJournals() = default;

// Runs in the calling thread: the application's, or the window's for a posted message.
void HistoryJournals::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgNewJournal:
            _AddJournal(message);
            break;
        default:
            BHandler::MessageReceived(message);
    }
}

void HistoryJournals::_AddJournal(BMessage* message) {
    const char* journal = nullptr;
    if (message->FindString("usejournal", &journal) != B_OK) return;
    BAutolock lock(Looper());
    fJournals.push_back(journal);
}
