// One row of the Account Manager's Friends and Friends Of lists: a user name, drawn in the plain
// 11-point font, and a green tick at the row's right end while the user stands in both lists
// (the mutual flag, which only DLAccount::CompareLists sets). A selected row is drawn on light
// blue inside a dotted outline. The list view sets the row's height from its own font.
//
// Threads: used with the Account Manager window locked, as its lists are.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BBitmap.h"
#include "BListItem.h"
#include "ListRowDrawing.h"

class FriendListItem : public BListItem {
public:
    // The name is copied.
    FriendListItem(std::string_view name, bool mutual);
    ~FriendListItem() override;

    void DrawItem(BView* owner, BRect frame, bool complete = false) override;
    // What a screen reader reads for the row: the user name, and ", mutual friend" after it
    // while the row shows the tick.
    const char* AccessibleText() const override {
        return fMutual ? fMutualText.c_str() : fName.c_str();
    }

    const char* Name() const { return fName.c_str(); }
    bool IsMutual() const { return fMutual; }
    // The list hears of the change (and reads the new text) when the row is invalidated.
    void SetMutual(bool mutual);

    // The tick's 16 x 16 indices into the system colour map, row 0 first.
    static const uint8 trueIconBits[256];

private:
    bool fMutual;
    std::string fName;
    // The name with ", mutual friend", made only for a mutual row: lists run to a hundred
    // thousand rows, most of them not mutual.
    std::string fMutualText;

    // One tick for every row: lists run to a hundred thousand rows.
    static const BBitmap& _Tick();
};

using FriendRows = std::vector<std::unique_ptr<FriendListItem>>;

// One row per name, in order, none mutual: a fill makes them before it takes the window lock.
FriendRows MakeFriendRows(const std::vector<std::string_view>& names);
