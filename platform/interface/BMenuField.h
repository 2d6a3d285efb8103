// A labelled pop-up menu: the label left of the divider, and right of it a button showing the
// text of the field's menu item (the menu's name, or the marked item's label when the menu takes
// its label from the marked item); pressing the button pops the menu up. The field owns its
// menu. Methods are called with the window locked, as for every view.
//
// To a screen reader the button is a menu button named by the label while the label shows,
// else by the accessible name set on the field, else by its own text; a button so named says
// what it shows as its description.
#pragma once

#include <memory>
#include <string>

#include "BMenu.h"

class MenuFeed;

class BMenuField : public BView {
public:
    // Takes ownership of menu (null for an empty one). A null label shows none.
    BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
               uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
               uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    // fixedSize is accepted for the API's sake: the button always keeps the field's frame,
    // whatever its text.
    BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool fixedSize,
               uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
               uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BMenuField() override;

    BMenu* Menu() const;
    // The item that holds the menu; its label is what the button shows.
    BMenuItem* MenuItem() const;

    void SetLabel(const char* label);
    const char* Label() const;
    // The x of the divider in the field's coordinates; the label's room is left of it.
    void SetDivider(float divider);
    float Divider() const;
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    // The field's item (its label, which the button shows) or the menu's enabling changed.
    void _MenuChanged();

protected:
    void _WidgetEvent(BMessage* event) override;
    void _PushAccessibleName() override;

private:
    friend class BMenu;

    std::unique_ptr<BMenuItem> fMenuItem;
    std::string fLabel;
    bool fHasLabel;
    float fDivider;
    bool fEnabled = true;
    // The label, the menu button and its menu; made on the GUI thread and used only there.
    class _Content;
    _Content* fContent = nullptr;
    // Takes the tree's changes to what the button's menu shows of it.
    std::unique_ptr<MenuFeed> fFeed;

    void _Init(const char* label, BMenu* menu);
    void _PushLabel();
};
