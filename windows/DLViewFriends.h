// The Account Manager's "Friends" tab: the user's friends list, a Name field with "Add To List",
// and "Delete Selected". The tab changes no list itself: its buttons post "bx04" with the name,
// or "bx05" with the selected row, to the application, which edits the friends list on the
// server and then the list here. The list is filled from the server by a worker thread
// ("DLViewFriends::FillList") that DLAccount's fill starts.
//
// The view makes its controls in the constructor and adds them on its first attach only.
// Threads: every method runs with the Account Manager window locked: in the window thread, in
// the application thread (the friends edits), or in a fill thread. The fill's exchange runs
// with no lock held.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "BView.h"
#include "FillGeneration.h"
#include "OS.h"

class BButton;
class BListItem;
class BListView;
class BScrollView;
class BStringView;
class BTextControl;
class BWindow;
class CommandSender;
class FriendListItem;

class DLViewFriends : public BView {
public:
    // account is the window that holds this view, tab shown or not, and outlives it; sender
    // runs the fill's exchange, and the fill holds it as long as it runs.
    DLViewFriends(BWindow* account, std::shared_ptr<CommandSender> sender);
    ~DLViewFriends() override;

    // "bx04" posts the Name field's text as "username" unless it is empty; "bx05" posts the
    // selected row as "friendItem" when a row is selected.
    void MessageReceived(BMessage* message) override;
    // Adds the controls on the first attach; makes this view the target of both buttons on
    // every attach.
    void AttachedToWindow() override;

    // Starts the thread "DLViewFriends::FillList", which asks the server for the friends list
    // and, while the ticket is current, replaces the rows; keeps the thread's id.
    void FillList(FillGeneration::Ticket ticket);
    thread_id FillThread() const { return fFillThread; }

    // The rows, replaced by one per name in order, or by these rows (a fill's result).
    void ReplaceRows(const std::vector<std::string_view>& names);
    void ReplaceWithRows(std::vector<std::unique_ptr<FriendListItem>> rows);
    // Takes every row out.
    void MakeEmpty();
    // Appends a row for the name, selects it alone and scrolls it into view.
    void AddFriend(const char* name);
    // Takes the row out when it is in the list.
    void RemoveFriend(FriendListItem* row);
    // Whether a "bx05" has carried this row. Such a row stays valid as long as this view, in the
    // list or out of it, so the application may read it whenever it handles that message.
    bool HandedOut(const FriendListItem* row) const;

    // How the ask for friends' new entries stands, in three lines below the buttons: a heading,
    // the state and when the next look comes; an empty state hides all three.
    void SetCheckStatus(const char* state, const char* next);
    BStringView* CheckStateView() const { return fCheckState; }
    BStringView* CheckNextView() const { return fCheckNext; }

    BListView* ListView() const { return fList; }
    BTextControl* NameField() const { return fName; }
    BButton* AddButton() const { return fAdd; }
    BButton* DeleteButton() const { return fDelete; }

private:
    void _PostName(BMessage* message);
    void _PostSelectedRow(BMessage* message);
    // Deletes a row that has left the list, unless a "bx05" has carried it.
    void _Release(std::unique_ptr<BListItem> row);
    // The controls in the order in which they are added.
    std::vector<BView*> _Controls() const;

    BWindow* fAccount;
    std::shared_ptr<CommandSender> fSender;
    BScrollView* fScroll;
    BListView* fList;
    BTextControl* fName;
    BButton* fAdd;
    BButton* fDelete;
    BStringView* fLeftArrow;
    BStringView* fRightArrow;
    BStringView* fExplanation;
    BStringView* fCheckHeading;
    BStringView* fCheckState;
    BStringView* fCheckNext;
    thread_id fFillThread = -1;
    bool fChildrenAdded = false;
    std::unordered_set<const BListItem*> fHandedOut;
    // The rows a "bx05" has carried that have left the list.
    std::vector<std::unique_ptr<BListItem>> fTakenOut;
};
