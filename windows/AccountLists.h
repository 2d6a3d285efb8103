// The list views of the Account Manager's tabs, made alike: a single-selection list of drawn rows
// that follows all sides, in the bold font at 12 points (which sets the rows' height), drawing
// over what is there, inside a scroll view with a vertical bar and a fancy border.
#pragma once

#include <memory>
#include <vector>

#include "BMessenger.h"
#include "BRect.h"
#include "FillGeneration.h"

class BListItem;
class BListView;
class BScrollView;
class BWindow;
class CommandSender;
class FriendListItem;

BListView* MakeAccountList(BRect frame);
// The scroll view "View" around the list, where the list stands; the list becomes its child.
BScrollView* MakeAccountListScroller(BListView* list);
// Empties the list and hands its rows to the caller, first to last; the ones the caller drops
// are deleted.
std::vector<std::unique_ptr<BListItem>> EmptyAccountList(BListView* list);

// Appends the rows to the list in one batch (BListView::AddList); from then on they are the
// list's owner's, as every row in it.
void AppendAccountRows(BListView* list, std::vector<std::unique_ptr<FriendListItem>> rows);

// What a list's fill thread takes with it: the window that holds the list's view (locked for
// every change, tab shown or not, and reached through its lock only, as it may be gone), the
// view, the sender of the exchange, held while the fill runs, and the fill's ticket.
template <typename View>
struct AccountListFill {
    BMessenger account;
    View* view;
    std::shared_ptr<CommandSender> sender;
    FillGeneration::Ticket ticket;
};

// Asks the server for a list: "mode", then "ver" "1". The raw reply (delete[]), or none after
// the network alert. Runs in the fill thread, with no lock held.
std::unique_ptr<char[]> FetchAccountList(CommandSender* sender, const char* mode);
