// The Account Manager's "Friends Of" tab: the users who list the logged-on user as a friend, and
// "Add Friend", which adds the selected one to the user's own friends list as "Add To List" does.
// The list is filled from the server by a worker thread ("DLViewFriendsOf::FillList") that
// DLAccount's fill starts; DLAccount::CompareLists ticks the users who are in both lists.
//
// The view makes its controls in the constructor and adds them on its first attach only.
// Threads: every method runs with the Account Manager window locked, in the window thread or in
// a fill thread. The fill's exchange runs with no lock held.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BView.h"
#include "FillGeneration.h"
#include "OS.h"

class BButton;
class BListView;
class BScrollView;
class BStringView;
class BWindow;
class CommandSender;
class FriendListItem;

class DLViewFriendsOf : public BView {
public:
    // account is the window that holds this view, tab shown or not, and outlives it; sender
    // runs the fill's exchange, and the fill holds it as long as it runs.
    DLViewFriendsOf(BWindow* account, std::shared_ptr<CommandSender> sender);
    ~DLViewFriendsOf() override;

    // "bx06" posts the selected row's name to the application as "bx04" with "username"; with
    // no row selected it does nothing.
    void MessageReceived(BMessage* message) override;
    // Adds the controls on the first attach; sets the view colour again on every attach.
    void AttachedToWindow() override;

    // Starts the thread "DLViewFriendsOf::FillList", which asks the server for the list and,
    // while the ticket is current, empties it and appends the rows; keeps the thread's id.
    void FillList(FillGeneration::Ticket ticket);
    thread_id FillThread() const { return fFillThread; }

    void AddRow(const std::string& name);
    // Appends the rows in one batch.
    void AppendRows(std::vector<std::unique_ptr<FriendListItem>> rows);
    // Takes every row out and deletes it.
    void MakeEmpty();

    BListView* ListView() const { return fList; }
    BButton* AddFriendButton() const { return fAddFriend; }

private:
    void _AddSelectedAsFriend();
    // The controls in the order in which they are added.
    std::vector<BView*> _Controls() const;

    BWindow* fAccount;
    std::shared_ptr<CommandSender> fSender;
    BScrollView* fScroll;
    BListView* fList;
    BStringView* fExplanation;
    BButton* fAddFriend;
    thread_id fFillThread = -1;
    bool fChildrenAdded = false;
};
