/*
 * Builds the list view and scroller for account rows, and moves row ownership in and out: appended
 * rows are held by raw pointer until EmptyAccountList hands them back as owning pointers.
 */
#include "AccountLists.h"

#include "BFont.h"
#include "BListItem.h"
#include "BListView.h"
#include "BScrollView.h"
#include "CommandBlockManager.h"
#include "CommandSender.h"
#include "FriendListItem.h"

namespace {

constexpr float kListFontSize = 12;

}  // namespace

BListView* MakeAccountList(BRect frame) {
    auto* list = new BListView(frame, "listview", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES,
                               B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
    // Sized on a copy, so the shared bold font keeps its own size.
    BFont font(be_bold_font);
    font.SetSize(kListFontSize);
    list->SetFont(&font, B_FONT_ALL);
    list->SetDrawingMode(B_OP_OVER);
    return list;
}

BScrollView* MakeAccountListScroller(BListView* list) {
    return new BScrollView("View", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE,
                           false, true, B_FANCY_BORDER);
}

std::vector<std::unique_ptr<BListItem>> EmptyAccountList(BListView* list) {
    std::vector<std::unique_ptr<BListItem>> rows;
    rows.reserve(size_t(list->CountItems()));
    // Collected before MakeEmpty, after which ItemAt could no longer reach them; a caller that
    // drops the result deletes the rows.
    for (int32 i = 0; i < list->CountItems(); i++) rows.emplace_back(list->ItemAt(i));
    list->MakeEmpty();
    return rows;
}

void AppendAccountRows(BListView* list, FriendRows rows) {
    std::vector<BListItem*> items;
    items.reserve(rows.size());
    for (std::unique_ptr<FriendListItem>& row : rows) items.push_back(row.get());
    // On failure rows still owns every item and deletes them on return; ownership is released only
    // after success.
    if (!list->AddList(items)) return;
    for (std::unique_ptr<FriendListItem>& row : rows) row.release();
}

std::unique_ptr<char[]> FetchAccountList(CommandSender* sender, const char* mode) {
    CommandBlockManager request;
    request.SetValue("mode", mode, false);
    request.SetValue("ver", "1", false);
    // Takes over the reply buffer, freeing it with delete[]; a null reply gives an empty pointer.
    return std::unique_ptr<char[]>(sender->SendCommand(&request));
}
