#include "HistoryListItem.h"

#include "BRect.h"

HistoryListItem::HistoryListItem(const char* text, const char* itemid)
    : BListItem(0, true),
      fText(text != nullptr ? text : ""),
      fItemId(itemid != nullptr ? itemid : "") {}

HistoryListItem::~HistoryListItem() = default;

// Runs in the list's window thread, from the list's Draw.
void HistoryListItem::DrawItem(BView* owner, BRect frame, bool complete) {
    DrawRowBackground(owner, frame, IsSelected(), complete, fColors);
    DrawRowText(owner, frame, fText.c_str(), IsSelected(), fColors);
}
