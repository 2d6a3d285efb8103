// A row of tabs over a container area; selecting a tab shows its view in the container. A tab's
// view is attached to the window each time its tab is selected and detached when another tab is,
// so its AttachedToWindow runs on every selection. A click on a tab selects it: the click reaches
// MouseDown in the window thread, like every click, and the selection runs there.
//
// Geometry, in the tab view's coordinates (w and h its bounds' right and bottom):
//   - the tab row is the top TabHeight() = 22 pixel rows; the first tab starts at x = 4 and each
//     tab follows the one before;
//   - a tab is its label's width plus 10 pixels either side; B_WIDTH_FROM_WIDEST makes every
//     tab as wide as the widest, B_WIDTH_AS_USUAL makes each at least 100 pixels wide,
//     B_WIDTH_FROM_LABEL leaves each at its own width;
//   - the container, which holds the selected tab's view at that view's frame, is
//     (1, 22, w - 1, h - 1): inside a one-pixel border on the left, right and bottom, just
//     below the tab row, whose last row is the container's top border. It follows all sides.
// The tab view and its container take the parent's view colour when attached; with no tab
// selected by then, the first tab is.
#pragma once

#include <memory>
#include <vector>

#include "BAlert.h"
#include "BTab.h"
#include "BView.h"

class BTabView : public BView {
public:
    BTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
             uint32 resizingMode = B_FOLLOW_ALL,
             uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP |
                            B_FRAME_EVENTS | B_NAVIGABLE);
    ~BTabView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    // The left and right arrows select the tab before and after the selected one.
    void KeyDown(const char* bytes, int32 numBytes) override;

    // Appends a tab for target (a new BTab when tab is null); the tab view owns the tab.
    virtual void AddTab(BView* target, BTab* tab = nullptr);
    // Takes the tab out (its view with it, detached) and hands it to the caller; null for an
    // index out of range. Removing the selected tab selects the first remaining one.
    virtual BTab* RemoveTab(int32 index);
    // Shows tab index's view in place of the selected one's. An index out of range, or the
    // selected tab, changes nothing.
    virtual void Select(int32 index);
    // The selected tab's index, -1 for none.
    int32 Selection() const;
    BTab* TabAt(int32 index) const;
    int32 CountTabs() const;
    // The tab drawn with the keyboard focus; it follows the selection.
    virtual void SetFocusTab(int32 index, bool focused);
    int32 FocusTab() const;

    void SetTabWidth(button_width width);
    button_width TabWidth() const;
    float TabHeight() const;
    // A tab's rectangle in the tab row; invalid for an index out of range.
    BRect TabFrame(int32 index) const;
    BView* ContainerView() const;
    BView* ViewForTab(int32 index) const;

protected:
    void _WidgetEvent(BMessage* event) override;

private:
    std::vector<float> _TabWidths() const;
    // Tells the GUI side the tabs, their places and the selected one, for a screen reader.
    void _PushTabs();
    void _DrawTab(int32 index, BRect frame);

    std::vector<std::unique_ptr<BTab>> fTabs;
    BView* fContainer;  // a child view; the view tree owns it
    button_width fTabWidth;
    int32 fSelection = -1;
    int32 fFocus = -1;
};
