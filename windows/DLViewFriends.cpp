/*
 * Shows the friends list, fills it from a worker thread and turns button clicks into requests to
 * the application. A fill fetches and parses with no lock held, then locks the window and swaps
 * the rows in if its ticket is still current. A delete request carries a bare row pointer to
 * another thread, so fHandedOut remembers such rows, and _Release parks them in fTakenOut when
 * they leave the list. Rows must therefore leave through MakeEmpty or RemoveFriend, not by
 * deleting them directly.
 */
#include "DLViewFriends.h"

#include <utility>

#include "AccountLists.h"
#include "BApplication.h"
#include "BButton.h"
#include "BListView.h"
#include "BMessage.h"
#include "BScrollView.h"
#include "BStringView.h"
#include "BTextControl.h"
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

using FriendsFill = AccountListFill<DLViewFriends>;

BStringView* MakeText(BRect frame, const char* text) {
    return new BStringView(frame, "StringView", text, kTopLeft, kControlFlags);
}

// Runs in a worker thread. Without a reply the list keeps its rows; the exchange has shown its
// alert. A reply without "friend_count" leaves the list empty.
int32 FillFriendsList_Thread(void* data) {
    // Held by a unique_ptr, so each return below frees the job and its share of the sender.
    std::unique_ptr<FriendsFill> fill = TakeJob<FriendsFill>(data);
    std::unique_ptr<char[]> raw = FetchAccountList(fill->sender.get(), "getfriends");
    if (raw == nullptr) return B_OK;
    FriendRows rows;
    {
        ResponseBlockManager reply(raw.get());
        // The raw text is freed once reply is built, so nothing below may read it. The rows
        // outlive reply in turn, so they must be made inside this block and keep nothing that
        // points into it.
        raw.reset();
        if (std::optional<int32> count = ReadRowCount(reply, "friend_count"))
            rows = MakeFriendRows(ReadNumberedValues(reply, *count, "friend_", "_user"));
    }
    // Locked only now, so that the window stays responsive during the exchange. fill->view is a
    // plain pointer: it may be touched only after the lock shows that the window still exists and
    // the ticket that no newer fill has replaced this one.
    TargetLock<BWindow> lock(fill->account);
    if (lock.IsLocked() && fill->ticket.IsCurrent()) fill->view->ReplaceWithRows(std::move(rows));
    return B_OK;
}

}  // namespace

DLViewFriends::DLViewFriends(BWindow* account, std::shared_ptr<CommandSender> sender)
    : BView(BRect(10, 10, 353, 222), "Friends", B_FOLLOW_ALL_SIDES, kControlFlags),
      fAccount(account),
      fSender(std::move(sender)) {
    SetViewColor(216, 216, 216);
    fList = MakeAccountList(BRect(7, 27, 172, 204));
    // The scroller takes the list as its child, which is why _Controls names fScroll and not
    // fList.
    fScroll = MakeAccountListScroller(fList);
    fName = new BTextControl(BRect(196, 28, 336, 47), "tc", "Name", "", new BMessage(kMsgNothing),
                             kTopLeft, kControlFlags);
    fName->SetDivider(30);
    fAdd = new BButton(BRect(228, 56, 337, 79), "ButtonAdd", "Add To List",
                       new BMessage(kMsgAddFriend), kTopLeft, kControlFlags);
    fDelete = new BButton(BRect(229, 97, 337, 121), "ButtonDel", "Delete Selected",
                          new BMessage(kMsgRemoveFriend), kTopLeft, kControlFlags);
    fLeftArrow = MakeText(BRect(197, 60, 222, 73), "<-----");
    fRightArrow = MakeText(BRect(198, 103, 223, 114), "----->");
    fExplanation = MakeText(BRect(8, 3, 331, 15),
                            "This is your Friends List, you can add a username or delete one.");
    fCheckHeading = MakeText(BRect(197, 140, 337, 152), "");
    fCheckState = MakeText(BRect(197, 156, 337, 168), "");
    fCheckNext = MakeText(BRect(197, 172, 337, 184), "");
}

// The rows in the list are this view's; controls never added are too.
DLViewFriends::~DLViewFriends() {
    // A BListView does not delete its items, so this must come before the list itself goes. Rows
    // parked in fTakenOut are freed with the members afterwards, and pointers from earlier delete
    // requests end here.
    EmptyAccountList(fList);
    if (fChildrenAdded) return;
    for (BView* control : _Controls()) delete control;
}

std::vector<BView*> DLViewFriends::_Controls() const {
    return {fScroll,     fName,        fAdd,          fDelete,     fLeftArrow,
            fRightArrow, fExplanation, fCheckHeading, fCheckState, fCheckNext};
}

// Runs in the window thread.
void DLViewFriends::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgAddFriend:
            _PostName(message);
            break;
        case kMsgRemoveFriend:
            _PostSelectedRow(message);
            break;
        default:
            BView::MessageReceived(message);
    }
}

// Runs in the window thread, each time the tab is selected.
void DLViewFriends::AttachedToWindow() {
    BView::AttachedToWindow();
    if (!fChildrenAdded) {
        for (BView* control : _Controls()) AddChild(control);
        fChildrenAdded = true;
    }
    // A control's default target is its window; with this view as target, a click arrives in
    // MessageReceived, where the name or row is added before the message goes on.
    fAdd->SetTarget(this);
    fDelete->SetTarget(this);
}

// The state must not be null, since its first character is read. With an empty state, next is
// ignored: ("", "soon") blanks all three lines.
void DLViewFriends::SetCheckStatus(const char* state, const char* next) {
    const bool shown = state[0] != '\0';
    fCheckHeading->SetText(shown ? "Friends' new entries:" : "");
    fCheckState->SetText(state);
    fCheckNext->SetText(shown ? next : "");
}

// The field keeps its text.
void DLViewFriends::_PostName(BMessage* message) {
    const char* name = fName->Text();
    if (name == nullptr || *name == '\0') return;
    // The message is a delivered copy of the button's own, so names do not pile up in it from
    // click to click.
    message->AddString(kUsernameField, name);
    be_app->PostMessage(message);
}

void DLViewFriends::_PostSelectedRow(BMessage* message) {
    const int32 selected = fList->CurrentSelection();
    if (selected < 0) return;
    auto* row = static_cast<FriendListItem*>(fList->ItemAt(selected));
    // Noted before posting, because a fill may replace the rows before the application handles the
    // message. _Release then keeps this row alive, and the pointer in the message can still be
    // read.
    fHandedOut.insert(row);
    message->AddPointer(kFriendItemField, row);
    be_app->PostMessage(message);
}

void DLViewFriends::FillList(FillGeneration::Ticket ticket) {
    // Uses fAccount, not Window(), which is null while the tab is not shown. A second call
    // overwrites the thread id; the older worker is held off by its ticket.
    fFillThread = StartWorker(
        FillFriendsList_Thread, "DLViewFriends::FillList",
        std::make_unique<FriendsFill>(FriendsFill{BMessenger(fAccount), this, fSender, ticket}));
}

void DLViewFriends::ReplaceRows(const std::vector<std::string_view>& names) {
    ReplaceWithRows(MakeFriendRows(names));
}

void DLViewFriends::ReplaceWithRows(FriendRows rows) {
    MakeEmpty();
    AppendAccountRows(fList, std::move(rows));
}

void DLViewFriends::MakeEmpty() {
    // The rows are already out of the list when they are released, so the list does not point at a
    // deleted one.
    for (std::unique_ptr<BListItem>& row : EmptyAccountList(fList)) _Release(std::move(row));
}

void DLViewFriends::AddFriend(const char* name) {
    fList->AddItem(new FriendListItem(name, false));
    // The new row is the last: with three rows before, the count is now 4 and index 3 is selected.
    // Duplicate names are not checked for.
    fList->Select(fList->CountItems() - 1);
    fList->ScrollToSelection();
}

void DLViewFriends::RemoveFriend(FriendListItem* row) {
    // RemoveItem gives the row back without deleting it. When it answers false, the row is not in
    // the list and may already sit in fTakenOut, so taking ownership would delete it twice.
    if (fList->RemoveItem(row)) _Release(std::unique_ptr<BListItem>(row));
}

// Compares addresses and does not read the row, so it can be asked before the pointer is used. An
// address in the set cannot be reused, since such rows live as long as the view.
bool DLViewFriends::HandedOut(const FriendListItem* row) const { return fHandedOut.contains(row); }

void DLViewFriends::_Release(std::unique_ptr<BListItem> row) {
    // A row not moved away here is deleted when the parameter goes out of scope.
    if (fHandedOut.contains(row.get())) fTakenOut.push_back(std::move(row));
}
