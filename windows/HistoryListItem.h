// One row of the History tab: the start of a past entry's text and the server's item id of that
// entry. Used by the thread that holds the Account Manager's lock, like its list.
#pragma once

#include <string>

#include "BListItem.h"
#include "ListRowDrawing.h"

class HistoryListItem : public BListItem {
public:
    // Copies both texts; a null text is taken as empty.
    HistoryListItem(const char* text, const char* itemid);
    ~HistoryListItem() override;

    void DrawItem(BView* owner, BRect frame, bool complete = false) override;
    // The entry's text, as a screen reader reads the row.
    const char* AccessibleText() const override { return Text(); }

    const char* Text() const { return fText.c_str(); }
    const char* ItemId() const { return fItemId.c_str(); }

private:
    std::string fText;
    std::string fItemId;
    RowColors fColors;
};
