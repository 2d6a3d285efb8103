// A list of rows (BListItem) drawn by the rows themselves: Draw asks each visible row to draw
// itself with DrawItem, so a list of thousands of rows costs no more to show than its visible
// part. One row at most is selected; a click selects, a double click or Enter invokes, the
// arrow keys move the selection. The list does not own its rows: removing or emptying hands
// them back to the caller; a row still in the list when the list is deleted must still exist,
// and leaves it then.
//
// Every method is called with the window locked, as for any view. The GUI thread learns the
// list's height and scroll position (in a scroll view, its bars follow them) and, for a screen
// reader, each row's text (BListItem::AccessibleText) and height and which row is selected; it
// never sees the rows themselves. To a screen reader the list is a list of items named by
// their texts, whose actions select a row (as a click) and invoke it (as a double click).
// Tab stops at every list, B_NAVIGABLE or not.
//
// Messages: the selection message goes out whenever the selection changes, the invocation
// message (the invoker's message) on Invoke; both carry "when" (int64), "source" (pointer, the
// list) and "index" (int32, the selected row, absent when none is). The target is the window
// unless another was set by the time the list is attached.
#pragma once

#include <memory>
#include <vector>

#include "BFont.h"
#include "BInvoker.h"
#include "BView.h"

class BListItem;

enum list_view_type { B_SINGLE_SELECTION_LIST = 0 };

class BListView : public BView, public BInvoker {
public:
    BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    // The rows are not deleted: they are the caller's.
    ~BListView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;

    // Appends, or inserts at index (0 to CountItems()); the row's Update sets its height from
    // the list's font. False for a null row, a row already in this list or another, or a bad
    // index.
    bool AddItem(BListItem* item);
    bool AddItem(BListItem* item, int32 index);
    // Appends the rows in their order, as AddItem would one by one, with one update of the
    // extent, the screen reader's rows and the picture for all of them. False, adding none,
    // when any row is null, already in a list or in items twice.
    bool AddList(const std::vector<BListItem*>& items);
    // Takes the row out; the caller keeps it. Null (false) when it is not in the list.
    BListItem* RemoveItem(int32 index);
    bool RemoveItem(BListItem* item);
    bool RemoveItems(int32 index, int32 count);
    // Takes every row out and scrolls back to the top.
    void MakeEmpty();

    int32 CountItems() const;
    bool IsEmpty() const;
    BListItem* ItemAt(int32 index) const;
    BListItem* FirstItem() const;
    BListItem* LastItem() const;
    bool HasItem(const BListItem* item) const;
    int32 IndexOf(const BListItem* item) const;
    // The row under a point in the list's coordinates, or -1.
    int32 IndexOf(BPoint point) const;
    // The row's rectangle in the list's coordinates: the list's width, the row's height (a row
    // of height 15 at the top is (0, 0, width, 14)). Invalid for a bad index.
    BRect ItemFrame(int32 index) const;
    // The height of all rows together.
    float _ContentHeight() const;

    // Selects the row (replacing any selection; extend changes nothing in a single-selection
    // list). Out-of-range indexes and disabled rows are ignored.
    void Select(int32 index, bool extend = false);
    void Deselect(int32 index);
    void DeselectAll();
    bool IsItemSelected(int32 index) const;
    // The index of the selected row for index 0, or -1 (none, or any other index).
    int32 CurrentSelection(int32 index = 0) const;
    // Scrolls the least distance that shows the whole selected row.
    void ScrollToSelection();
    // Redraws the row; call it after changing what the row shows or its height.
    void InvalidateItem(int32 index);

    // Take ownership of message (null for none).
    void SetSelectionMessage(BMessage* message);
    BMessage* SelectionMessage() const;
    uint32 SelectionCommand() const;
    void SetInvocationMessage(BMessage* message);
    BMessage* InvocationMessage() const;
    uint32 InvocationCommand() const;
    status_t Invoke(BMessage* message = nullptr) override;

    list_view_type ListType() const;

    // Called after every change of the selection, before the selection message goes out.
    virtual void SelectionChanged();

    // The font's height, measured once per font (rows come by the thousand).
    void _FontHeight(const BFont& font, font_height* height);

protected:
    void _WidgetEvent(BMessage* event) override;

private:
    struct ScrollSlot;
    struct RowsSlot;

    std::vector<BListItem*> fItems;
    // fTops[i] is row i's top; valid for rows below fValidTops, fTops.back() ends the last.
    mutable std::vector<float> fTops;
    mutable int32 fValidTops = 0;
    int32 fSelected = -1;
    list_view_type fType;
    std::unique_ptr<BMessage> fSelectionMessage;
    BFont fMeasuredFont;
    font_height fMeasuredHeight;
    bool fMeasured = false;
    std::shared_ptr<ScrollSlot> fScrollSlot;
    std::shared_ptr<RowsSlot> fRowsSlot;

    void _ValidateTops() const;
    // Makes fTops valid up to fTops[index] only: a row's top needs no row below it.
    void _ValidateTopsTo(int32 index) const;
    float _Top(int32 index) const;
    void _RowsChangedFrom(int32 index);
    void _SelectionChanged();
    status_t _Send(const BMessage& message);
    void _ClampScroll();
    void _PushExtent();
    // Queues a change of the rows (a RowsSlot::Change kind) for the GUI thread: at index, or
    // for count rows from index on.
    void _PushRows(int kind, int32 index, int32 count = 1);
};
