// A menu bar: a view holding menus (and plain items) in a row, drawn by a Qt menu bar. With
// resizeToFit the bar keeps the height of its frame and takes the width of its parent when it
// is attached, so a frame like (0, 0, 16494, 16) spans the window and then follows it. The
// shortcuts of the items in its menus work as Ctrl+key while the window is active.
#pragma once

#include <memory>

#include "BMenu.h"

class MenuFeed;
class QMenuBar;

class BMenuBar : public BMenu {
public:
    BMenuBar(BRect frame, const char* name,
             uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
             menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    ~BMenuBar() override;

    void AttachedToWindow() override;

protected:
    void _WidgetEvent(BMessage* event) override;

private:
    QMenuBar* fBar = nullptr;  // made on the GUI thread and used only there
    // Takes the tree's changes to what the Qt bar shows of it.
    std::unique_ptr<MenuFeed> fFeed;
    bool fResizeToFit;

    MenuFeed* _OwnFeed() const override;
};
