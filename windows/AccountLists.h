// The list views of the Account Manager's tabs, made alike: a single-selection list of drawn rows
// that follows all sides, in the bold font at 12 points (which sets the rows' height), drawing
// over what is there, inside a scroll view with a vertical bar and a fancy border.
#pragma once

#include <memory>
#include <vector>

#include "BRect.h"

class BListItem;
class BListView;
class BScrollView;

BListView* MakeAccountList(BRect frame);
// The scroll view "View" around the list, where the list stands; the list becomes its child.
BScrollView* MakeAccountListScroller(BListView* list);
// Empties the list and hands its rows to the caller, first to last; the ones the caller drops
// are deleted.
std::vector<std::unique_ptr<BListItem>> EmptyAccountList(BListView* list);
