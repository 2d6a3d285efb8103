/*
 * Keeps a list of tabs and moves the selected tab's view in and out of a container child. Clicks,
 * arrow keys and screen reader actions all end in Select, which changes the selection index, the
 * tab's own flag and the view tree together. Changes to the tabs, their widths or the selection
 * redraw the row and send the GUI side a new list through _PushTabs. Painting, hit testing and
 * that list all take their rectangles from TabFrame, so they agree on where each tab is.
 */
#include "BTabView.h"

#include <algorithm>
#include <cmath>

#include "Accessibility.h"
#include "BMessage.h"
#include "ColorShades.h"
#include "GuiThread.h"
#include "InterfaceMessages.h"
#include "QtConvert.h"
#include "ViewWidget.h"
#include "WidgetQueue.h"

namespace {

constexpr float kTabHeight = 22;
constexpr float kFirstTabLeft = 4;
constexpr float kLabelPadding = 10;
constexpr float kUsualTabWidth = 100;
constexpr float kUnselectedDrop = 2;  // unselected tabs stand this much lower

}  // namespace

BTabView::BTabView(BRect frame, const char* name, button_width width, uint32 resizingMode,
                   uint32 flags)
    : BView(frame, name, resizingMode, flags), fTabWidth(width) {
    BRect bounds = Bounds();
    fContainer = new BView(BRect(1, kTabHeight, bounds.right - 1, bounds.bottom - 1), "_container_",
                           B_FOLLOW_ALL_SIDES, 0);
    AddChild(fContainer);
    // A page tab list whose tabs Tab reaches as one stop, the arrows moving between them.
    _Queue()->Post([widget = _QueuedWidget()] {
        widget->SetAccessibleRole(QAccessible::PageTabList);
        widget->MakeItems(QAccessible::PageTab, true);
        widget->SetTabStop(true);
        widget->setFocusPolicy(Qt::StrongFocus);
    });
}

// The unselected tabs' views are in no tree and go with their tabs; the selected one goes with
// the container.
BTabView::~BTabView() = default;

void BTabView::AttachedToWindow() {
    if (Parent() != nullptr) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
    fContainer->SetViewColor(ViewColor());
    // Tabs added before attachment wait until here for a selection. A view attached again keeps
    // the one it had.
    if (fSelection < 0 && !fTabs.empty()) Select(0);
}

// A given tab with a null target keeps the view it came with; a target replaces that view. The
// selection is left as it was.
void BTabView::AddTab(BView* target, BTab* tab) {
    if (tab == nullptr)
        tab = new BTab(target);
    else if (target != nullptr)
        tab->SetView(target);
    tab->fTabView = this;
    fTabs.emplace_back(tab);
    Invalidate();
    _PushTabs();
}

BTab* BTabView::RemoveTab(int32 index) {
    if (index < 0 || index >= CountTabs()) return nullptr;
    // Released before the erase, or erasing the unique_ptr would delete the tab that is to be
    // handed back.
    BTab* tab = fTabs[size_t(index)].release();
    fTabs.erase(fTabs.begin() + index);
    if (tab->fSelected) {
        // Out of the view tree, the view belongs to the removed tab again and leaves with it.
        if (tab->fView != nullptr) tab->fView->RemoveSelf();
        tab->fSelected = false;
        // Cleared before Select runs: if tab 0 was removed, Select(0) would otherwise find its
        // index already selected and return, and for another index it would look up the old tab in
        // a list that has shifted.
        fSelection = -1;
        if (!fTabs.empty()) Select(0);
    } else if (fSelection > index) {
        // The tabs after the removed one move down by one. With tab 2 selected, removing tab 0
        // leaves the same tab selected at index 1.
        --fSelection;
    }
    fFocus = fSelection;
    tab->fTabView = nullptr;
    Invalidate();
    _PushTabs();
    return tab;
}

void BTabView::Select(int32 index) {
    if (index < 0 || index >= CountTabs() || index == fSelection) return;
    // The old view leaves the container before the new one enters, so it holds one page at a time.
    // Either tab may have no view.
    if (fSelection >= 0) {
        BTab* old = fTabs[size_t(fSelection)].get();
        if (old->fView != nullptr) old->fView->RemoveSelf();
        old->fSelected = false;
    }
    BTab* tab = fTabs[size_t(index)].get();
    // The index, focus and flag are set before AddChild, so a page that asks for the selection in
    // its AttachedToWindow gets the new one.
    fSelection = index;
    fFocus = index;
    tab->fSelected = true;
    if (tab->fView != nullptr) fContainer->AddChild(tab->fView);
    Invalidate();
    _PushTabs();
}

int32 BTabView::Selection() const { return fSelection; }

BTab* BTabView::TabAt(int32 index) const {
    if (index < 0 || index >= CountTabs()) return nullptr;
    return fTabs[size_t(index)].get();
}

int32 BTabView::CountTabs() const { return int32(fTabs.size()); }

void BTabView::SetFocusTab(int32 index, bool focused) {
    // With focused false the index does not matter: the focus mark is taken off whichever tab has
    // it.
    int32 focus = focused && index >= 0 && index < CountTabs() ? index : -1;
    if (focus == fFocus) return;
    fFocus = focus;
    Invalidate();
}

int32 BTabView::FocusTab() const { return fFocus; }

void BTabView::SetTabWidth(button_width width) {
    if (width == fTabWidth) return;
    fTabWidth = width;
    Invalidate();
    _PushTabs();
}

button_width BTabView::TabWidth() const { return fTabWidth; }

float BTabView::TabHeight() const { return kTabHeight; }

BView* BTabView::ContainerView() const { return fContainer; }

BView* BTabView::ViewForTab(int32 index) const {
    BTab* tab = TabAt(index);
    return tab != nullptr ? tab->View() : nullptr;
}

// Labels 31.2 and 95 wide come to 32 + 20 = 52 and 95 + 20 = 115. B_WIDTH_FROM_LABEL leaves these,
// B_WIDTH_FROM_WIDEST gives 115 and 115, and B_WIDTH_AS_USUAL gives 100 and 115.
std::vector<float> BTabView::_TabWidths() const {
    std::vector<float> widths;
    for (const auto& tab : fTabs)
        widths.push_back(std::ceil(StringWidth(tab->Label())) + 2 * kLabelPadding);
    // The empty test matters, because max_element on an empty list returns end, which must not be
    // dereferenced.
    if (fTabWidth == B_WIDTH_FROM_WIDEST && !widths.empty()) {
        float widest = *std::max_element(widths.begin(), widths.end());
        std::fill(widths.begin(), widths.end(), widest);
    } else if (fTabWidth == B_WIDTH_AS_USUAL) {
        for (float& width : widths) width = std::max(width, kUsualTabWidth);
    }
    return widths;
}

// With widths 100 and 115, tab 0 spans columns 4 to 103 and tab 1 columns 104 to 218. Both take
// rows 0 to 21. The widths are measured anew at each call, so a changed label or font counts at
// once.
BRect BTabView::TabFrame(int32 index) const {
    if (index < 0 || index >= CountTabs()) return BRect();
    std::vector<float> widths = _TabWidths();
    float left = kFirstTabLeft;
    for (int32 i = 0; i < index; ++i) left += widths[size_t(i)];
    return BRect(left, 0, left + widths[size_t(index)] - 1, kTabHeight - 1);
}

void BTabView::MouseDown(BPoint where) {
    for (int32 i = 0; i < CountTabs(); ++i) {
        if (TabFrame(i).Contains(where)) {
            Select(i);
            return;
        }
    }
}

// With nothing selected, the right arrow picks tab 0, as -1 + 1 = 0. An arrow at the end of the
// row goes to the base class like any other key.
void BTabView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes == 1 && bytes[0] == B_LEFT_ARROW && fSelection > 0)
        Select(fSelection - 1);
    else if (numBytes == 1 && bytes[0] == B_RIGHT_ARROW && fSelection + 1 < CountTabs())
        Select(fSelection + 1);
    else
        BView::KeyDown(bytes, numBytes);
}

void BTabView::_WidgetEvent(BMessage* event) {
    if (event->what == kMsgViewFocusChanged) {
        Invalidate();  // the focused tab's underline comes or goes
        return;
    }
    void* key = nullptr;
    // A message of another kind, or one without an item key, is left to the base class.
    if (event->what != kMsgAccessibleItemAction ||
        event->FindPointer(kAccessibleItemField, &key) != B_OK)
        return BView::_WidgetEvent(event);
    // The key is the tab's address, as _PushTabs sent it. It is only compared with the tabs now in
    // the list, never followed, since the tab may have been removed meanwhile.
    for (int32 i = 0; i < CountTabs(); ++i)
        if (fTabs[size_t(i)].get() == key) Select(i);
}

void BTabView::_PushTabs() {
    std::vector<AccessibleItems::Item> tabs;
    for (int32 i = 0; i < CountTabs(); ++i) {
        const char* label = fTabs[size_t(i)]->Label();
        tabs.push_back(
            {fTabs[size_t(i)].get(), label != nullptr ? label : "", 0, RectToQt(TabFrame(i)), 0});
    }
    // The finished list and the index travel inside the lambda, so the GUI thread never reads
    // fTabs. Assign comes first because the selected index refers to the new list.
    _Queue()->Post([widget = _QueuedWidget(), tabs = std::move(tabs), selection = fSelection] {
        widget->Items()->Assign(tabs);
        widget->Items()->SetSelected(selection);
    });
}

void BTabView::Draw(BRect) {
    rgb_color high = HighColor();
    BRect bounds = Bounds();
    float line = kTabHeight - 1;
    SetHighColor(LighterColor(ViewColor()));
    StrokeLine(BPoint(bounds.left, line), BPoint(bounds.left, bounds.bottom));
    // The line under the tabs breaks at the selected tab, which so opens onto its page. With that
    // tab at columns 104 to 218, it runs from the left edge to 104 and from 218 to the right edge.
    // A selection of -1 gives an invalid rectangle and an unbroken line.
    BRect selected = TabFrame(fSelection);
    if (selected.IsValid()) {
        StrokeLine(BPoint(bounds.left, line), BPoint(selected.left, line));
        StrokeLine(BPoint(selected.right, line), BPoint(bounds.right, line));
    } else {
        StrokeLine(BPoint(bounds.left, line), BPoint(bounds.right, line));
    }
    SetHighColor(ScaledColor(ViewColor(), 0.6f));
    StrokeLine(BPoint(bounds.right, line), BPoint(bounds.right, bounds.bottom));
    StrokeLine(BPoint(bounds.left, bounds.bottom), BPoint(bounds.right, bounds.bottom));
    for (int32 i = 0; i < CountTabs(); ++i) _DrawTab(i, TabFrame(i));
    // _DrawTab leaves its own colours set, so the caller's high colour is put back after the last
    // tab.
    SetHighColor(high);
}

void BTabView::_DrawTab(int32 index, BRect frame) {
    bool isSelected = index == fSelection;
    float top = frame.top + (isSelected ? 0 : kUnselectedDrop);
    // Stops one row short of the frame, at row 20, so as not to paint over the line in row 21 that
    // Draw has already drawn.
    float bottom = frame.bottom - 1;
    rgb_color shadow = ScaledColor(ViewColor(), 0.6f);
    // The selected tab gets no fill and keeps the view colour, which the container shares.
    if (!isSelected) {
        SetHighColor(ScaledColor(ViewColor(), 0.92f));
        FillRect(BRect(frame.left + 1, top + 1, frame.right - 1, bottom));
    }
    SetHighColor(LighterColor(ViewColor()));
    StrokeLine(BPoint(frame.left, top + 1), BPoint(frame.left, bottom));
    // Starts and ends one pixel in, while the sides start one row lower, which leaves the two top
    // corner pixels out.
    StrokeLine(BPoint(frame.left + 1, top), BPoint(frame.right - 1, top));
    SetHighColor(shadow);
    StrokeLine(BPoint(frame.right, top + 1), BPoint(frame.right, bottom));

    const char* label = fTabs[size_t(index)]->Label();
    font_height height;
    GetFontHeight(&height);
    float x = frame.left + std::floor((frame.Width() + 1 - StringWidth(label)) / 2);
    float y =
        top + std::floor((bottom - top + 1 - (height.ascent + height.descent)) / 2 + height.ascent);
    SetHighColor(make_color(0, 0, 0));
    DrawString(label, BPoint(x, y));
    // The underline needs both the tab's focus mark and the view's keyboard focus; _WidgetEvent
    // redraws when the latter changes.
    if (index == fFocus && IsFocus()) {
        SetHighColor(make_color(0, 0, 229));
        StrokeLine(BPoint(x, y + 2), BPoint(x + StringWidth(label) - 1, y + 2));
    }
}
