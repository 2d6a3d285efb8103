/*
 * Builds the window and its three tabs, passes messages on to the tab they concern, and runs the
 * two-stage fill of the friends lists. A fill starts in FillList, which hands a worker thread a
 * messenger and a ticket; the worker starts both tabs' own fill threads, waits for them and then
 * has CompareLists mark the rows. The window's lock guards the lists and the tickets, so a ticket
 * checked under the lock stays valid until the lock is released.
 */
#include "DLAccount.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "BAutolock.h"
#include "BListView.h"
#include "BTab.h"
#include "BTabView.h"
#include "BTextControl.h"
#include "BView.h"
#include "DLViewFriends.h"
#include "DLViewFriendsOf.h"
#include "DLViewHistory.h"
#include "FriendListItem.h"
#include "MessageCodes.h"
#include "TargetLock.h"
#include "WorkerThread.h"

namespace {

// What "wait_filllist" takes with it: the window, reached through its lock only, and the ticket.
struct ListsFill {
    BMessenger account;
    FillGeneration::Ticket ticket;
};

// Runs in a worker thread: starts both fills, waits for both, then marks the mutual friends,
// unless a newer fill or a log-off has overtaken this one meanwhile.
int32 wait_filllist(void* data) {
    std::unique_ptr<ListsFill> fill = TakeJob<ListsFill>(data);
    // Both are set inside the locked block, as the other way out of it returns.
    thread_id friends, friendsOf;
    {
        // The lock ends with this block: the fill threads need it to change their lists, so
        // waiting for them while holding it would deadlock.
        TargetLock<DLAccount> account(fill->account);
        if (!account.IsLocked() || !fill->ticket.IsCurrent()) return B_OK;
        account->FriendsView()->FillList(fill->ticket);
        account->FriendsOfView()->FillList(fill->ticket);
        friends = account->FriendsView()->FillThread();
        friendsOf = account->FriendsOfView()->FillThread();
    }
    status_t result;
    // A negative id means there is no thread to wait for.
    if (friends >= 0) wait_for_thread(friends, &result);
    if (friendsOf >= 0) wait_for_thread(friendsOf, &result);
    TargetLock<DLAccount> account(fill->account);
    if (account.IsLocked() && fill->ticket.IsCurrent()) account->CompareLists();
    return B_OK;
}

// The cast is unchecked, so both friends lists may hold FriendListItem rows only.
FriendListItem* RowAt(BListView* list, int32 index) {
    return static_cast<FriendListItem*>(list->ItemAt(index));
}

}  // namespace

DLAccount::DLAccount(std::shared_ptr<CommandSender> sender, BubbleHelper* help)
    : BWindow(BRect(100, 100, 461, 355), "Account Manager", B_TITLED_WINDOW,
              B_NOT_ZOOMABLE | B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE | B_CLOSE_ON_ESCAPE,
              B_CURRENT_WORKSPACE) {
    fBackground =
        new BView(BRect(0, 0, 361, 255), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
    fBackground->SetViewColor(216, 216, 216);
    AddChild(fBackground);

    fTabView = new BTabView(
        BRect(3, 5, 358, 251), "View", B_WIDTH_FROM_WIDEST, B_FOLLOW_ALL_SIDES,
        B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS | B_NAVIGABLE);
    fBackground->AddChild(fTabView);

    fFriends = new DLViewFriends(this, sender);
    fFriendsOf = new DLViewFriendsOf(this, sender);
    fHistory = new DLViewHistory(this, sender, help);
    // Tabs without labels of their own show their views' names.
    fTabView->AddTab(fFriends, new BTab());
    fTabView->AddTab(fFriendsOf, new BTab());
    fTabView->AddTab(fHistory, new BTab());
    fTabView->Select(0);
}

DLAccount::~DLAccount() = default;

void DLAccount::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgHistoryJournalChosen:
            fHistory->MessageReceived(message);
            break;
        case kMsgFriendsOfAdd:
            fFriendsOf->MessageReceived(message);
            break;
        case kMsgFriendsCheckStatus: {
            std::string state, next;
            message->FindString(kCheckStateField, &state);
            message->FindString(kCheckNextField, &next);
            fFriends->SetCheckStatus(state.c_str(), next.c_str());
            break;
        }
        default:
            BWindow::MessageReceived(message);
    }
}

// Runs in the window thread: the close box only hides the window.
bool DLAccount::QuitRequested() {
    Hide();
    return false;
}

void DLAccount::CleanUp() {
    BAutolock lock(this);
    // Retiring comes first, under the same lock as the emptying, so a fill that gets the lock
    // afterwards finds its ticket stale and cannot refill the lists.
    fFriendsFills.Retire();
    fFriends->MakeEmpty();
    fFriendsOf->MakeEmpty();
    fHistory->EmptyList();
    // A name typed for the user who left is not the next user's to add.
    fFriends->NameField()->SetText("");
}

// The worker calls this with the window already locked; the lock nests.
void DLAccount::CompareLists() {
    BAutolock lock(this);
    BListView* friends = fFriends->ListView();
    // The views borrow the names held by the Friends rows, which stay in place while the lock is
    // held.
    std::unordered_set<std::string_view> names;
    names.reserve(size_t(friends->CountItems()));
    for (int32 i = 0; i < friends->CountItems(); i++) names.insert(RowAt(friends, i)->Name());
    BListView* friendsOf = fFriendsOf->ListView();
    for (int32 i = 0; i < friendsOf->CountItems(); i++) {
        FriendListItem* row = RowAt(friendsOf, i);
        const bool mutual = names.contains(row->Name());
        // Works both ways: with ann and bob in Friends, bob's row in Friends Of gets the mark, and
        // loses it at the next comparison if bob has left Friends. Unchanged rows are not redrawn.
        if (mutual == row->IsMutual()) continue;
        row->SetMutual(mutual);
        friendsOf->InvalidateItem(i);
    }
}

void DLAccount::FillList() {
    BAutolock lock(this);
    StartWorker(wait_filllist, "wait_filllist",
                std::make_unique<ListsFill>(ListsFill{BMessenger(this), fFriendsFills.Begin()}));
}
