/*
 * Keeps an ordered list of row pointers, finds rows through running sums of their heights, and
 * mirrors their texts and heights to the GUI thread. Mouse, keys and screen reader actions end in
 * Select and Invoke; a change of selection passes through _SelectionChanged, and both kinds of
 * message leave through _Send. Adding or removing rows marks the sums stale with _RowsChangedFrom,
 * and _Top or _ValidateTops recompute them when a position is asked for. _PushRows and _PushExtent
 * write into two locked slots and keep at most one task waiting per slot; the user's scrolling
 * comes back as a kScrolled event to _WidgetEvent.
 */
#include "BListView.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "Accessibility.h"
#include "AppDefs.h"
#include "BListItem.h"
#include "BWindow.h"
#include "GuiThread.h"
#include "OS.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

namespace {

// The GUI thread's scroll area was moved by the user: "y" (float), the new top of the bounds.
constexpr uint32 kScrolled = FourCC("_qLS");

// Rounds up to whole pixels and turns a negative height into 0, so the tops never decrease, which
// the binary searches in Draw and IndexOf need. A height of 14.2 counts as 15. Sums, frames and
// the heights sent to the GUI thread all use this value, so that they agree.
float RowHeight(const BListItem* item) { return std::max(0.0f, std::ceil(item->Height())); }

}  // namespace

// The list's extent and scroll position on their way to the GUI thread, which takes the latest
// values whenever it gets round to it: a worker adding thousands of rows costs it one update,
// not thousands. Shared with the GUI thread's tasks, so it outlives the view if need be.
struct BListView::ScrollSlot {
    // Guards the fields down to posted, which the window's thread and the GUI thread share.
    std::mutex lock;
    int maximum = 0;
    int page = 1;
    int step = 1;
    int value = 0;
    bool posted = false;

    // GUI thread only.
    QPointer<QAbstractScrollArea> area;
    // True while Apply moves the bar itself, so that the valueChanged handler can tell the list's
    // own scrolling from the user's and does not send it back as an event.
    bool applying = false;

    void Apply() {
        QB_ASSERT_GUI_THREAD("BListView::ScrollSlot::Apply");
        int newMaximum, newPage, newStep, newValue;
        {
            std::lock_guard guard(lock);
            // Cleared under the same lock that copies the values: a push that comes later posts a
            // new task, and one that came earlier is already in the copy. The lock is released
            // before the Qt calls, so the window's thread does not wait for them.
            posted = false;
            newMaximum = maximum;
            newPage = page;
            newStep = step;
            newValue = value;
        }
        // The QPointer turns null when Qt deletes the area, which a task still in the queue may
        // find.
        if (area == nullptr) return;
        QScrollBar* bar = area->verticalScrollBar();
        applying = true;
        // The range goes first because setValue clamps to it: with the old maximum still 0, a
        // value of 50 would end up as 0.
        bar->setRange(0, newMaximum);
        bar->setPageStep(newPage);
        bar->setSingleStep(newStep);
        bar->setValue(newValue);
        applying = false;
    }
};

// What the rows' changes are on their way to the GUI thread, in order; the GUI thread applies
// all that have gathered in one go, so a fill of thousands of rows costs it one task.
struct BListView::RowsSlot {
    // index is the row's place at the moment of the change, so the changes make sense only in
    // their order: two inserts at 0 leave the second row first. kClear carries -1, and so does
    // kSelect when no row is selected.
    struct Change {
        enum Kind { kInsert, kUpdate, kRemove, kClear, kSelect } kind = kInsert;
        int32 index = -1;
        // The row's address, which comes back in a screen reader's action to say which row is
        // meant.
        const void* key = nullptr;
        std::string text;
        int height = 0;
    };

    std::mutex lock;
    std::vector<Change> changes;
    bool posted = false;

    void Apply(ViewWidget* widget) {
        QB_ASSERT_GUI_THREAD("BListView::RowsSlot::Apply");
        std::vector<Change> taken;
        {
            std::lock_guard guard(lock);
            posted = false;
            // Swapping takes the same short time for one change or thousands, so the lock is held
            // only briefly.
            taken.swap(changes);
        }
        AccessibleItems& rows = *widget->Items();
        for (Change& change : taken) {
            switch (change.kind) {
                case Change::kInsert:
                    rows.Insert(change.index, change.key, std::move(change.text), change.height);
                    break;
                case Change::kUpdate:
                    rows.SetHeight(change.index, change.height);
                    rows.SetText(change.index, std::move(change.text));
                    break;
                case Change::kRemove:
                    rows.Remove(change.index);
                    break;
                case Change::kClear:
                    rows.Clear();
                    break;
                case Change::kSelect:
                    rows.SetSelected(change.index);
                    break;
            }
        }
    }
};

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags),
      fType(type),
      fScrollSlot(std::make_shared<ScrollSlot>()),
      fRowsSlot(std::make_shared<RowsSlot>()) {
    // fTops has one entry more than there are rows, so an empty list starts with a lone 0, which
    // is also its content height.
    fTops.push_back(0);
    // Qt widgets belong to the GUI thread, so the scroll area is built in a posted task. The task
    // captures the widget and the shared slot instead of this.
    _Queue()->Post([widget = _QueuedWidget(), slot = fScrollSlot] {
        // Tab and a click give the list the focus: the arrows move the selection, Enter invokes.
        widget->setFocusPolicy(Qt::StrongFocus);
        widget->SetTabStop(true);
        widget->SetAccessibleRole(QAccessible::List);
        widget->MakeItems(QAccessible::ListItem, false);
        // An invisible scroll area over the rows: the view widget paints them, the area holds
        // the vertical range that a scroll view's bar and the mouse wheel move.
        auto* area = new QAbstractScrollArea();
        area->setFrameShape(QFrame::NoFrame);
        area->setFocusPolicy(Qt::NoFocus);
        area->setAutoFillBackground(false);
        area->viewport()->setAutoFillBackground(false);
        area->viewport()->setFocusPolicy(Qt::NoFocus);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->verticalScrollBar()->setRange(0, 0);
        slot->area = area;
        // With area as the context object the connection ends when the area is destroyed. The
        // lambda's copy of slot keeps the slot alive until then; the slot points back through a
        // QPointer, which owns nothing, so there is no cycle.
        QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area,
                         [slot, widget](int value) {
                             if (slot->applying) return;
                             BMessage event(kScrolled);
                             event.AddFloat("y", float(value));
                             widget->PostEvent(event);
                         });
        widget->SetContent(area);
    });
}

BListView::~BListView() {
    // The rows outlive the list. With a back pointer left set, AddItem of another list would
    // refuse them.
    for (BListItem* item : fItems) item->fList = nullptr;
}

void BListView::AttachedToWindow() {
    BView::AttachedToWindow();
    if (!Messenger().IsValid()) SetTarget(Window());
}

void BListView::Draw(BRect) {
    _ValidateTops();
    BRect bounds = Bounds();
    int32 count = CountItems();
    // The first row whose bottom is at or below the bounds' top.
    int32 index =
        int32(std::upper_bound(fTops.begin() + 1, fTops.end(), bounds.top) - (fTops.begin() + 1));
    // Rows change the drawing state; the list keeps its own, its font above all (row heights
    // come from it).
    BFont font;
    GetFont(&font);
    rgb_color high = HighColor(), low = LowColor();
    drawing_mode mode = DrawingMode();
    // With four rows of 15, fTops is 0, 15, 30, 45, 60. Bounds from 20 to 40 start the loop at row
    // 1, whose end 30 is the first above 20, and stop it after row 2, since row 3 starts at 45.
    for (; index < count && fTops[index] <= bounds.bottom; index++) {
        BListItem* item = fItems[index];
        // A row of height 0 has a frame whose bottom lies above its top, so it is not asked to
        // draw.
        if (RowHeight(item) <= 0) continue;
        item->DrawItem(this, ItemFrame(index), true);
    }
    BFont after;
    GetFont(&after);
    if (after != font) SetFont(&font);
    SetHighColor(high);
    SetLowColor(low);
    SetDrawingMode(mode);
    // Picks up a scroll, a resize or new row heights that no other call has pushed yet.
    _PushExtent();
}

void BListView::MouseDown(BPoint where) {
    int32 clicks = 1;
    // Outside a window or a current message the click counts as a single one.
    if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
        Window()->CurrentMessage()->FindInt32("clicks", &clicks);
    int32 index = IndexOf(where);
    if (index < 0) {
        DeselectAll();
        return;
    }
    // A click on a disabled row leaves the selection as it was, unlike a click below the last row,
    // which clears it.
    if (!fItems[index]->IsEnabled()) return;
    Select(index);
    // Select ignores a row that is already selected, so the second press of a double click sends
    // the invocation without repeating the selection message.
    if (clicks >= 2) Invoke();
}

void BListView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes < 1 || bytes == nullptr) return BView::KeyDown(bytes, numBytes);
    switch (bytes[0]) {
        case B_ENTER:
            Invoke();
            break;
        case B_UP_ARROW:
            if (!IsEmpty()) {
                // With nothing selected fSelected is -1, so Up and Down both start at row 0. At
                // the ends the index equals the selected one and Select ignores it: with 5 rows
                // and row 4 selected, Down gives min(5, 4).
                Select(fSelected > 0 ? fSelected - 1 : 0);
                ScrollToSelection();
            }
            break;
        case B_DOWN_ARROW:
            if (!IsEmpty()) {
                Select(std::min(fSelected + 1, CountItems() - 1));
                ScrollToSelection();
            }
            break;
        default:
            BView::KeyDown(bytes, numBytes);
    }
}

bool BListView::AddItem(BListItem* item) { return AddItem(item, CountItems()); }

bool BListView::AddItem(BListItem* item, int32 index) {
    if (item == nullptr || index < 0 || index > CountItems() || item->fList != nullptr)
        return false;
    // Drops a selected flag the row may bring along, since the list's selection is what fSelected
    // says.
    item->Deselect();
    BFont font;
    GetFont(&font);
    // Sets the height that _PushRows and _Top read below, so it has to come before them.
    item->Update(this, &font);
    fItems.insert(fItems.begin() + index, item);
    item->fList = this;
    // Keeps the same row selected while it moves down: with row 3 selected, an insert at 3 or at a
    // lower index makes it 4. The selection has not changed, so no message goes out.
    if (fSelected >= index) fSelected++;
    _PushRows(RowsSlot::Change::kInsert, index);
    _RowsChangedFrom(index);
    // A new row that starts below the visible part changes nothing on screen. One above it does,
    // as it pushes the visible rows down.
    if (_Top(index) <= Bounds().bottom) Invalidate();
    _PushExtent();
    return true;
}

bool BListView::AddList(const std::vector<BListItem*>& items) {
    if (items.empty()) return true;
    // Marking each row as it is checked finds a row that comes twice.
    for (size_t i = 0; i < items.size(); i++) {
        if (items[i] != nullptr && items[i]->fList == nullptr) {
            items[i]->fList = this;
            continue;
        }
        // The rows before i were marked by this call and are released again. The one at i is null,
        // already in a list, or the second copy of an earlier row, whose mark this loop removes.
        for (size_t added = 0; added < i; added++) items[added]->fList = nullptr;
        return false;
    }
    const int32 first = CountItems();
    BFont font;
    GetFont(&font);
    fItems.reserve(fItems.size() + items.size());
    for (BListItem* item : items) {
        item->Deselect();
        item->Update(this, &font);
        fItems.push_back(item);
    }
    // One call with a count queues the rows under one lock. They go in at the end, so fSelected
    // needs no shift.
    _PushRows(RowsSlot::Change::kInsert, first, int32(items.size()));
    _RowsChangedFrom(first);
    if (_Top(first) <= Bounds().bottom) Invalidate();
    _PushExtent();
    return true;
}

BListItem* BListView::RemoveItem(int32 index) {
    if (index < 0 || index >= CountItems()) return nullptr;
    BListItem* item = fItems[index];
    // Asked before the row leaves fItems, while index still names it.
    bool visible = _Top(index) <= Bounds().bottom;
    fItems.erase(fItems.begin() + index);
    item->fList = nullptr;
    _PushRows(RowsSlot::Change::kRemove, index);
    _RowsChangedFrom(index);
    bool selectionChanged = false;
    if (fSelected == index) {
        item->Deselect();
        fSelected = -1;
        selectionChanged = true;
    } else if (fSelected > index) {
        fSelected--;
    }
    if (visible) Invalidate();
    // With less content the old position may lie past the end, so it is corrected before
    // _PushExtent reads it.
    _ClampScroll();
    _PushExtent();
    // Comes last, so that the SelectionChanged hook finds rows, tops and scroll position already
    // settled.
    if (selectionChanged) _SelectionChanged();
    return item;
}

bool BListView::RemoveItem(BListItem* item) {
    int32 index = IndexOf(item);
    return index >= 0 && RemoveItem(index) != nullptr;
}

bool BListView::RemoveItems(int32 index, int32 count) {
    if (index < 0 || count < 0 || index + count > CountItems()) return false;
    // The rows behind move up after each removal, so the next one to take is at index again.
    for (int32 i = 0; i < count; i++) RemoveItem(index);
    return true;
}

void BListView::MakeEmpty() {
    if (fItems.empty()) return;
    bool selectionChanged = fSelected >= 0;
    if (selectionChanged) fItems[fSelected]->Deselect();
    fSelected = -1;
    // Has to run while fItems is still filled: a row that kept its fList would be refused by
    // AddItem later.
    for (BListItem* item : fItems) item->fList = nullptr;
    // An emptied list gives its memory back: it may have held a hundred thousand rows.
    std::vector<BListItem*>().swap(fItems);
    // The lone 0 stays, because _ContentHeight and IndexOf read fTops.back().
    std::vector<float>(1, 0.0f).swap(fTops);
    _PushRows(RowsSlot::Change::kClear, -1);
    _RowsChangedFrom(0);
    ScrollTo(Bounds().left, 0);
    Invalidate();
    _PushExtent();
    if (selectionChanged) _SelectionChanged();
}

int32 BListView::CountItems() const { return int32(fItems.size()); }
bool BListView::IsEmpty() const { return fItems.empty(); }

BListItem* BListView::ItemAt(int32 index) const {
    return index >= 0 && index < CountItems() ? fItems[index] : nullptr;
}

BListItem* BListView::FirstItem() const { return ItemAt(0); }
BListItem* BListView::LastItem() const { return ItemAt(CountItems() - 1); }
bool BListView::HasItem(const BListItem* item) const {
    return item != nullptr && item->fList == this;
}

int32 BListView::IndexOf(const BListItem* item) const {
    // The back pointer settles the question for a row of another list without a search; a row of
    // this list costs a linear one.
    if (!HasItem(item)) return -1;
    auto found = std::find(fItems.begin(), fItems.end(), item);
    return found != fItems.end() ? int32(found - fItems.begin()) : -1;
}

int32 BListView::IndexOf(BPoint point) const {
    _ValidateTops();
    // fTops.back() is the end of the last row, so a point below the rows gives -1. Rows of 15, 0
    // and 15 have the tops 0, 15, 15, 30: y 14.5 gives row 0 and y 15 gives row 2, since a row
    // without height cannot be hit.
    if (point.y < 0 || point.y >= fTops.back()) return -1;
    return int32(std::upper_bound(fTops.begin() + 1, fTops.end(), point.y) - (fTops.begin() + 1));
}

BRect BListView::ItemFrame(int32 index) const {
    if (index < 0 || index >= CountItems()) return BRect(0, 0, -1, -1);
    float top = _Top(index);
    BRect bounds = Bounds();
    return BRect(bounds.left, top, bounds.right, top + RowHeight(fItems[index]) - 1);
}

float BListView::_ContentHeight() const {
    _ValidateTops();
    return fTops.back();
}

void BListView::Select(int32 index, bool) {
    if (index < 0 || index >= CountItems() || index == fSelected) return;
    if (!fItems[index]->IsEnabled()) return;
    if (fSelected >= 0) {
        fItems[fSelected]->Deselect();
        InvalidateItem(fSelected);
    }
    fSelected = index;
    fItems[index]->Select();
    InvalidateItem(index);
    // Both rows' flags and fSelected are settled by now, so the hook can ask the list for the new
    // selection.
    _SelectionChanged();
}

void BListView::Deselect(int32 index) {
    if (index < 0 || index != fSelected) return;
    DeselectAll();
}

void BListView::DeselectAll() {
    if (fSelected < 0) return;
    fItems[fSelected]->Deselect();
    InvalidateItem(fSelected);
    fSelected = -1;
    _SelectionChanged();
}

bool BListView::IsItemSelected(int32 index) const { return index >= 0 && index == fSelected; }

// Lets a caller count index up from 0 until -1 comes back: with row 7 selected it gets 7, then -1.
int32 BListView::CurrentSelection(int32 index) const { return index == 0 ? fSelected : -1; }

void BListView::ScrollToSelection() {
    if (fSelected < 0) return;
    BRect frame = ItemFrame(fSelected);
    BRect bounds = Bounds();
    // Height() is bottom minus top, so frame.bottom - Height() puts the row's last line on the
    // last visible one: bounds 0 to 99 and a row from 105 to 119 give the new top 20, which shows
    // 20 to 119.
    if (frame.top < bounds.top)
        ScrollTo(bounds.left, frame.top);
    else if (frame.bottom > bounds.bottom)
        ScrollTo(bounds.left, std::max(0.0f, frame.bottom - bounds.Height()));
}

void BListView::InvalidateItem(int32 index) {
    if (index < 0 || index >= CountItems()) return;
    // The row may have a new height (the rows below move with it) and a new text.
    _RowsChangedFrom(index + 1);
    _PushRows(RowsSlot::Change::kUpdate, index);
    if (ItemFrame(index).Intersects(Bounds())) Invalidate();
}

void BListView::SetSelectionMessage(BMessage* message) { fSelectionMessage.reset(message); }
BMessage* BListView::SelectionMessage() const { return fSelectionMessage.get(); }

uint32 BListView::SelectionCommand() const {
    return fSelectionMessage != nullptr ? fSelectionMessage->what : 0;
}

void BListView::SetInvocationMessage(BMessage* message) { SetMessage(message); }
BMessage* BListView::InvocationMessage() const { return Message(); }
uint32 BListView::InvocationCommand() const { return Command(); }

status_t BListView::Invoke(BMessage* message) {
    // The default is looked up here, because _Send needs a message to copy.
    if (message == nullptr) message = Message();
    if (message == nullptr) return B_BAD_VALUE;
    return _Send(*message);
}

list_view_type BListView::ListType() const { return fType; }

void BListView::SelectionChanged() {}

void BListView::_FontHeight(const BFont& font, font_height* height) {
    // fMeasured covers the first call, when fMeasuredFont is still a default font that might equal
    // the one asked for.
    if (!fMeasured || font != fMeasuredFont) {
        font.GetHeight(&fMeasuredHeight);
        fMeasuredFont = font;
        fMeasured = true;
    }
    *height = fMeasuredHeight;
}

// kind is an int because the header declares RowsSlot without its Change type.
void BListView::_PushRows(int kind, int32 index, int32 count) {
    // The changes are built before the lock is taken: AccessibleText is the row's own virtual code
    // and may take its time, while the GUI thread should wait for no more than the append.
    auto changes = std::vector<RowsSlot::Change>(size_t(count));
    for (int32 i = 0; i < count; i++) {
        RowsSlot::Change& change = changes[size_t(i)];
        change.kind = RowsSlot::Change::Kind(kind);
        change.index = index + i;
        if (kind == RowsSlot::Change::kInsert || kind == RowsSlot::Change::kUpdate) {
            const BListItem* item = fItems[size_t(index + i)];
            change.key = item;
            change.text = item->AccessibleText();
            change.height = int(RowHeight(item));
        }
    }
    RowsSlot& slot = *fRowsSlot;
    std::lock_guard guard(slot.lock);
    if (slot.changes.empty())
        slot.changes = std::move(changes);
    else
        slot.changes.insert(slot.changes.end(), std::make_move_iterator(changes.begin()),
                            std::make_move_iterator(changes.end()));
    // A task still waiting will take these changes too. posted is tested and set under the lock
    // that Apply clears it under, so no change is left without a task.
    if (slot.posted) return;
    slot.posted = true;
    _Queue()->Post([slot = fRowsSlot, widget = _QueuedWidget()] { slot->Apply(widget); });
}

// A screen reader's action on a row: select it, and invoke it when pressed.
void BListView::_WidgetEvent(BMessage* event) {
    if (event->what == kMsgAccessibleItemAction) {
        void* key = nullptr;
        bool invoke = false;
        event->FindBool(kAccessibleInvokeField, &invoke);
        if (event->FindPointer(kAccessibleItemField, &key) != B_OK) return;
        int32 index = IndexOf(static_cast<const BListItem*>(key));
        if (index < 0 || !fItems[size_t(index)]->IsEnabled()) return;
        // For the row already selected Select does nothing, yet the scroll still brings it into
        // view.
        Select(index);
        ScrollToSelection();
        if (invoke) Invoke();
        return;
    }
    float y = 0;
    if (event->what != kScrolled || event->FindFloat("y", &y) != B_OK) return;
    ScrollTo(Bounds().left, y);
    // y comes from the bar's range on the GUI thread, which may be older than the rows here: after
    // a removal it can lie past the end.
    _ClampScroll();
}

void BListView::_ValidateTops() const { _ValidateTopsTo(CountItems()); }

// Entry i + 1 is entry i plus the height of row i: heights 15, 20, 15 give 0, 15, 35, 50. The loop
// resumes at fValidTops, so rows added one by one at the end have their tops computed once each.
void BListView::_ValidateTopsTo(int32 index) const {
    fTops.resize(size_t(CountItems()) + 1);
    for (int32 i = fValidTops; i < index; i++) fTops[i + 1] = fTops[i] + RowHeight(fItems[i]);
    // Takes the larger value, since asking for an early top must not discard later ones that are
    // still valid.
    fValidTops = std::max(fValidTops, index);
}

float BListView::_Top(int32 index) const {
    // CountItems() is a legal index here: its top is the end of the last row.
    index = std::clamp(index, 0, CountItems());
    _ValidateTopsTo(index);
    return fTops[index];
}

// fTops[index] depends on the rows before index alone, so it stays valid; later entries are
// recomputed on demand. An insert at 2 among rows of 15 keeps 0, 15, 30.
void BListView::_RowsChangedFrom(int32 index) {
    fValidTops = std::clamp(std::min(fValidTops, index), 0, CountItems());
}

void BListView::_SelectionChanged() {
    // fSelected must already hold the new value: it goes to the GUI thread here and into the
    // message's index field in _Send.
    _PushRows(RowsSlot::Change::kSelect, fSelected);
    SelectionChanged();
    if (fSelectionMessage != nullptr) _Send(*fSelectionMessage);
}

status_t BListView::_Send(const BMessage& message) {
    // The extra fields go into a copy, so the stored message does not gather a new set with every
    // send.
    BMessage copy(message);
    copy.AddInt64("when", system_time());
    // Stored as a BView pointer, because the message keeps a bare address and the receiver has to
    // cast it back to the same type.
    copy.AddPointer("source", static_cast<BView*>(this));
    if (fSelected >= 0) copy.AddInt32("index", fSelected);
    // Named with its class to pass by the override: a plain Invoke would return through
    // BListView::Invoke to _Send without end.
    return BInvoker::Invoke(&copy);
}

void BListView::_ClampScroll() {
    BRect bounds = Bounds();
    // Height() + 1 is the number of visible pixel lines. Ten rows of 15 make 150 lines and bounds
    // from 0 to 99 show 100, so the top may be 50 at most; content shorter than the view gives 0.
    float maximum = std::max(0.0f, _ContentHeight() - (bounds.Height() + 1));
    if (bounds.top > maximum) ScrollTo(bounds.left, maximum);
    if (bounds.top < 0) ScrollTo(bounds.left, 0);
}

void BListView::_PushExtent() {
    BRect bounds = Bounds();
    // Ten rows of 15 in a view of 100 lines give page 100, maximum 50 and step 15. The first row's
    // height serves as the step for the whole list, and page and step are kept at 1 or more.
    int page = std::max(1, int(bounds.Height() + 1));
    int maximum = std::max(0, int(_ContentHeight()) - page);
    int step = IsEmpty() ? 1 : std::max(1, int(RowHeight(fItems.front())));
    int value = int(bounds.top);
    ScrollSlot& slot = *fScrollSlot;
    std::lock_guard guard(slot.lock);
    // The slot remembers what was pushed last. Draw comes here on every pass, so unchanged values
    // must not cost the GUI thread a task.
    if (slot.maximum == maximum && slot.page == page && slot.step == step && slot.value == value)
        return;
    slot.maximum = maximum;
    slot.page = page;
    slot.step = step;
    slot.value = value;
    if (slot.posted) return;
    slot.posted = true;
    _Queue()->Post([slot = fScrollSlot] { slot->Apply(); });
}
