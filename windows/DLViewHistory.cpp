#include "DLViewHistory.h"

#include <memory>
#include <utility>
#include <vector>

#include "AccountLists.h"
#include "BAutolock.h"
#include "BListView.h"
#include "BMenuField.h"
#include "BPopUpMenu.h"
#include "BScrollView.h"
#include "BStringView.h"
#include "BWindow.h"
#include "BubbleHelper.h"
#include "CommandBlockManager.h"
#include "CommandSender.h"
#include "EntryOpening.h"
#include "EventRequest.h"
#include "HistoryListItem.h"
#include "MessageCodes.h"
#include "ReplyVerdict.h"
#include "ResponseBlockManager.h"
#include "ServerAlerts.h"
#include "TargetLock.h"
#include "WorkerThread.h"

namespace {

constexpr rgb_color kBackground = {216, 216, 216, 255};
constexpr uint32 kTopLeft = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;

// What a fill thread takes with it: the view and its window, reached through the window's lock
// only, as it may be gone; the journal to list, and which fill it is.
struct FillJob {
    DLViewHistory* view;
    BMessenger window;
    std::shared_ptr<CommandSender> sender;
    std::string journal;
    FillGeneration::Ticket ticket;
};

}  // namespace

// Runs in a worker thread; the window is locked only to empty the list and to append the rows.
int32 fillhistory(void* data) {
    std::unique_ptr<FillJob> job = TakeJob<FillJob>(data);
    DLViewHistory* view = job->view;
    // Read with the window locked, which keeps the view and its generation alive.
    auto isNewest = [&] { return job->ticket.IsCurrent(); };
    {
        TargetLock<BWindow> lock(job->window);
        if (!lock.IsLocked() || !isNewest()) return B_OK;
        view->_DeleteRows();
    }
    CommandBlockManager request;
    EventRequest::FillList(&request, job->journal);
    std::unique_ptr<char[]> raw(job->sender->SendCommand(&request));
    if (raw == nullptr) return B_OK;
    ResponseBlockManager reply(raw.get());
    const ReplyVerdict verdict(reply);
    if (!verdict.Answered()) return B_OK;
    // A refusal without a text still lists what the reply holds.
    if (verdict.ErrorMessage() != nullptr) {
        bool newest;
        {
            TargetLock<BWindow> lock(job->window);
            newest = lock.IsLocked() && isNewest();
        }
        if (newest) ShowStopAlert(verdict.ErrorMessage());
        return B_OK;
    }
    const std::optional<std::vector<ListedEvent>> events = EventRequest::ReadList(reply);
    if (!events) return B_OK;
    std::vector<std::unique_ptr<HistoryListItem>> rows;
    for (const ListedEvent& event : *events)
        rows.push_back(std::make_unique<HistoryListItem>(event.text.c_str(), event.itemId.c_str()));
    TargetLock<BWindow> lock(job->window);
    if (!lock.IsLocked() || !isNewest()) return B_OK;
    for (std::unique_ptr<HistoryListItem>& row : rows) view->fListView->AddItem(row.release());
    return B_OK;
}

DLViewHistory::DLViewHistory(BWindow* window, std::shared_ptr<CommandSender> sender,
                             BubbleHelper* help)
    : BView(BRect(5, 5, 348, 217), "History", kTopLeft, kControlFlags),
      fWindow(window),
      fSender(std::move(sender)),
      fJournals(kMsgHistoryJournalChosen) {
    SetViewColor(kBackground);
    fListView = MakeAccountList(BRect(7, 47, 319, 208));
    fListView->SetInvocationMessage(new BMessage(kMsgEditEvent));
    fScrollView = MakeAccountListScroller(fListView);
    fExplanation =
        new BStringView(BRect(7, 3, 331, 15), "StringView",
                        "This is the list of your past entries, you can edit or delete them",
                        kTopLeft, kControlFlags);
    fJournalText = new BStringView(BRect(7, 20, 80, 39), "journalText",
                                   "Journal to Edit:", kTopLeft, kControlFlags);
    fJournalField = new BMenuField(BRect(85, 20, 168, 39), "journalField", "Access",
                                   fJournals.Menu(), true, kTopLeft, kControlFlags);
    fJournalField->SetDivider(0);
    // "Journal to Edit:" beside it is its label.
    fJournalField->SetAccessibleName("Journal to Edit");
    if (help != nullptr)
        help->SetHelp(
            fJournalField,
            "Journal you wish to edit. (Remember: Even though you can see everyone's posts, "
            "you can only edit posts from you)");
}

DLViewHistory::~DLViewHistory() {
    _DeleteRows();
    if (fChildrenAdded) return;
    // Children that were never added are still ours; added ones go with the view's children.
    delete fScrollView;
    delete fExplanation;
    delete fJournalText;
    delete fJournalField;
}

// Runs in the window thread, or in the application thread for "newj".
void DLViewHistory::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgEditEvent:
            _OpenSelectedEntry();
            break;
        case kMsgHistoryJournalChosen:
            _ChooseJournal(message);
            break;
        case kMsgNewJournal:
            _AddJournal(message);
            break;
        default:
            break;
    }
}

// Runs in the window thread: each showing of the tab lists the entries anew.
void DLViewHistory::AttachedToWindow() {
    if (!fChildrenAdded) _AddChildren();
    SetViewColor(kBackground);
    fListView->SetTarget(this);
    _StartFill();
}

void DLViewHistory::_AddChildren() {
    AddChild(fScrollView);
    AddChild(fExplanation);
    AddChild(fJournalText);
    AddChild(fJournalField);
    fChildrenAdded = true;
}

// Every journal item but "default" goes, so the selection returns to "default".
void DLViewHistory::ForgetJournals() {
    BAutolock lock(fWindow);
    fJournals.Forget();
}

void DLViewHistory::Refill() {
    BAutolock lock(fWindow);
    if (Window() != nullptr) _StartFill();
}

void DLViewHistory::EmptyList() {
    fFills.Retire();
    _DeleteRows();
}

// The caller holds the lock: the job takes the journal as it is now. A window made without a
// sender, to be shown but never filled, fetches nothing.
void DLViewHistory::_StartFill() {
    if (fSender == nullptr) return;
    StartWorker(fillhistory, "DLViewHistory::FillList",
                std::make_unique<FillJob>(FillJob{this, BMessenger(fWindow), fSender,
                                                  fJournals.Selected(), fFills.Begin()}));
}

void DLViewHistory::_OpenSelectedEntry() {
    const int32 selected = fListView->CurrentSelection();
    if (selected < 0) return;
    auto* row = static_cast<HistoryListItem*>(fListView->ItemAt(selected));
    OpenInEventEditor(row->ItemId(), fJournals.Selected());
}

// A choice of an item a log-on has removed meanwhile keeps the journal, and lists it again.
void DLViewHistory::_ChooseJournal(BMessage* message) {
    fJournals.Choose(message);
    _StartFill();
}

void DLViewHistory::_AddJournal(BMessage* message) {
    const char* journal = nullptr;
    if (message->FindString("usejournal", &journal) != B_OK || journal == nullptr) return;
    BAutolock lock(fWindow);
    fJournals.Add(journal);
}

void DLViewHistory::_DeleteRows() {
    if (!fListView->IsEmpty()) EmptyAccountList(fListView);
}
