/*
 * Shows who lists the user as a friend and lets a selected name be added to the user's own
 * friends. A fill fetches with no lock held, empties the list under the lock, parses without it,
 * and locks again to append. The add request carries a copy of the name and no row pointer, so
 * rows can be deleted as soon as they leave the list. The application handles that request; this
 * list is not changed by it.
 */
#include "DLViewFriendsOf.h"

#include <utility>

#include "AccountLists.h"
#include "BApplication.h"
#include "BButton.h"
#include "BListView.h"
#include "BMessage.h"
#include "BScrollView.h"
#include "BStringView.h"
#include "BWindow.h"
#include "FriendListItem.h"
#include "MessageCodes.h"
#include "NumberedRows.h"
#include "ResponseBlockManager.h"
#include "TargetLock.h"
#include "WorkerThread.h"

namespace {

constexpr uint32 kTopLeft = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;

using FriendsOfFill = AccountListFill<DLViewFriendsOf>;

// Runs in a worker thread. The list is emptied once the exchange is over, whether or not a reply
// came; then the rows are made and appended in one batch under one more hold of the lock.
int32 FillFriendofList_Thread(void* data) {
    std::unique_ptr<FriendsOfFill> fill = TakeJob<FriendsOfFill>(data);
    std::unique_ptr<char[]> raw = FetchAccountList(fill->sender.get(), "friendof");
    {
        TargetLock<BWindow> lock(fill->account);
        // A fill that is out of date stops before emptying, so it cannot wipe the rows of a newer
        // one.
        if (!lock.IsLocked() || !fill->ticket.IsCurrent()) return B_OK;
        fill->view->MakeEmpty();
    }
    // The list is already empty here, so a failed exchange leaves no rows, whereas the "Friends"
    // tab keeps its old ones.
    if (raw == nullptr) return B_OK;
    FriendRows rows;
    {
        ResponseBlockManager reply(raw.get());
        // Nothing below may read raw; the rows must be complete before reply goes at the end of
        // this block.
        raw.reset();
        std::optional<int32> count = ReadRowCount(reply, "friendof_count");
        if (!count) return B_OK;
        rows = MakeFriendRows(ReadNumberedValues(reply, *count, "friendof_", "_user"));
    }
    TargetLock<BWindow> lock(fill->account);
    // The ticket is checked again because the lock was given up while parsing. If a newer fill
    // began in between, appending would mix these rows with its own.
    if (lock.IsLocked() && fill->ticket.IsCurrent()) fill->view->AppendRows(std::move(rows));
    return B_OK;
}

}  // namespace

DLViewFriendsOf::DLViewFriendsOf(BWindow* account, std::shared_ptr<CommandSender> sender)
    : BView(BRect(5, 5, 348, 217), "Friends Of", kTopLeft, kControlFlags),
      fAccount(account),
      fSender(std::move(sender)) {
    SetViewColor(216, 216, 216);
    fList = MakeAccountList(BRect(7, 27, 172, 204));
    fScroll = MakeAccountListScroller(fList);
    fExplanation = new BStringView(BRect(8, 3, 331, 15), "StringView",
                                   "This is the list of user that have added you to their "
                                   "Friends List",
                                   kTopLeft, kControlFlags);
    // Keeps the default target, the window, so a click passes through there before it reaches this
    // view.
    fAddFriend = new BButton(BRect(226, 48, 317, 74), "Button", "Add Friend",
                             new BMessage(kMsgFriendsOfAdd), kTopLeft, kControlFlags);
}

// The rows are this view's; controls never added are too.
DLViewFriendsOf::~DLViewFriendsOf() {
    // Must run while fList still exists: the list view would not delete its items, and the loop
    // below deletes it along with fScroll.
    MakeEmpty();
    if (fChildrenAdded) return;
    for (BView* control : _Controls()) delete control;
}

std::vector<BView*> DLViewFriendsOf::_Controls() const {
    // fList is left out because it belongs to fScroll; naming it too would delete it twice.
    return {fScroll, fExplanation, fAddFriend};
}

// Runs in the window thread; the window hands "bx06" on.
void DLViewFriendsOf::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgFriendsOfAdd:
            _AddSelectedAsFriend();
            break;
        default:
            BView::MessageReceived(message);
    }
}

// Runs in the window thread, each time the tab is selected.
void DLViewFriendsOf::AttachedToWindow() {
    BView::AttachedToWindow();
    if (!fChildrenAdded) {
        for (BView* control : _Controls()) AddChild(control);
        fChildrenAdded = true;
    }
    SetViewColor(216, 216, 216);
}

void DLViewFriendsOf::_AddSelectedAsFriend() {
    const int32 selected = fList->CurrentSelection();
    if (selected < 0) return;
    // A new message, since the application expects the same code and "username" field that the
    // "Friends" tab posts. AddString and PostMessage both copy, so neither the row nor this local
    // has to outlive the call.
    BMessage add(kMsgAddFriend);
    add.AddString(kUsernameField, static_cast<FriendListItem*>(fList->ItemAt(selected))->Name());
    be_app->PostMessage(&add);
}

void DLViewFriendsOf::FillList(FillGeneration::Ticket ticket) {
    fFillThread = StartWorker(FillFriendofList_Thread, "DLViewFriendsOf::FillList",
                              std::make_unique<FriendsOfFill>(
                                  FriendsOfFill{BMessenger(fAccount), this, fSender, ticket}));
}

void DLViewFriendsOf::AddRow(const std::string& name) {
    fList->AddItem(new FriendListItem(name.c_str(), false));
}

// Adds to whatever is there; the fill has emptied the list beforehand.
void DLViewFriendsOf::AppendRows(FriendRows rows) { AppendAccountRows(fList, std::move(rows)); }

// The rows handed back are dropped at once, which deletes them.
void DLViewFriendsOf::MakeEmpty() { EmptyAccountList(fList); }
