// A menu: items in a column (or, for a menu bar, in a row), each an item with a message or the
// item of a submenu. The menu owns its items. Every method is called with the lock of the window
// that shows the menu tree held (or, before the tree is shown, by the one thread that builds it).
//
// A menu is a view, as in this API, but only a menu bar is attached as one. The GUI thread shows
// a copy of the tree (labels, marks, enabled states, shortcuts) in Qt menus, kept by the bar or
// menu field showing it (MenuMirror), so opening a menu never waits for the window. Each change
// sends the GUI thread only what it changed (the items added, removed or altered), never the
// whole tree, so filling a menu with thousands of items costs each item about the same. Choosing
// an item posts a widget event to that bar or field; the window thread then invokes the item.
//
// In radio mode at most one item is marked: marking one unmarks the others, and invoking an item
// marks it. With the label taken from the marked item, the menu's superitem (the title in a bar
// or the text of a menu field) shows the marked item's label, or the menu's name when none is.
#pragma once

#include <string>
#include <vector>

#include "BMenuItem.h"
#include "BView.h"

class MenuFeed;

enum menu_layout { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN = 1, B_ITEMS_IN_MATRIX = 2 };

class BMenu : public BView {
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    // Deletes the items, and with them their submenus.
    ~BMenu() override;

    // Appends, or inserts at index (0 to CountItems()). False for a null item, an item already
    // in a menu, or an index out of range; the caller keeps the item then.
    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    // Adds a new item that opens submenu; false (the caller keeps it) for a null submenu or one
    // already in a menu.
    bool AddItem(BMenu* submenu);
    bool AddItem(BMenu* submenu, int32 index);
    bool AddSeparatorItem();
    // Takes the item out; the caller owns it then. Null for an index out of range.
    BMenuItem* RemoveItem(int32 index);
    bool RemoveItem(BMenuItem* item);
    // Takes out the submenu's item (deleting that item, not the submenu, which the caller owns).
    bool RemoveItem(BMenu* submenu);
    // Takes out count items from index, deleting them when deleteItems is true.
    bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

    int32 CountItems() const;
    BMenuItem* ItemAt(int32 index) const;
    BMenu* SubmenuAt(int32 index) const;
    int32 IndexOf(const BMenuItem* item) const;
    int32 IndexOf(const BMenu* submenu) const;
    // The first item with that label (or command), searching submenus too; null for none.
    BMenuItem* FindItem(const char* label) const;
    BMenuItem* FindItem(uint32 command) const;
    // The first marked item of this menu, or null.
    BMenuItem* FindMarked() const;

    // Sets the target of every item of this menu (not of its submenus). B_OK, or the first
    // failure of an item.
    status_t SetTargetForItems(BHandler* target);
    status_t SetTargetForItems(BMessenger messenger);

    // Turning radio mode off also stops the label following the marked item.
    void SetRadioMode(bool radioMode);
    bool IsRadioMode() const;
    // Check mode, for a menu of independent toggles: every item shows (and tells a screen reader)
    // its mark as a check box, also while unmarked. Marking an item leaves the others as they are.
    void SetCheckMode(bool checkMode);
    bool IsCheckMode() const;
    // Taking the label from the marked item turns radio mode on.
    void SetLabelFromMarked(bool labelFromMarked);
    bool IsLabelFromMarked() const;

    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;
    menu_layout Layout() const;

    // The item that opens this menu, and the menu that item is in; null for a top menu.
    BMenuItem* Superitem() const;
    BMenu* Supermenu() const;

    // What the GUI thread shows of an item and its submenu: a copy made under the window lock.
    struct _Entry {
        uint64 id = 0;
        std::string label;
        char shortcut = 0;
        uint32 modifiers = 0;
        bool separator = false;
        bool enabled = true;
        bool marked = false;
        bool checkable = false;  // in a radio-mode menu, or marked
        bool hasSubmenu = false;
        std::vector<_Entry> children;
    };
    // The widget event a bar or field gets when the user chooses an item: "item" (int64, the item's
    // id).
    static constexpr uint32 _kItemChosen = FourCC("_qMC");

protected:
    BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout);

    // Window thread, for the bar or field showing this tree: invokes the chosen item when it is
    // still in the tree and enabled.
    void _ItemChosen(BMessage* event);

private:
    friend class BMenuItem;
    friend class BMenuField;

    std::vector<BMenuItem*> fItems;  // owned
    BMenuItem* fSuperitem = nullptr;
    menu_layout fLayout;
    bool fRadioMode = false;
    bool fLabelFromMarked = false;
    bool fCheckMode = false;
    bool fEnabled = true;

    // What the GUI thread shows of an item of this menu, with its submenu's items or without.
    _Entry _EntryOf(const BMenuItem* item, bool withSubmenu = true) const;
    BMenuItem* _FindId(uint64 id) const;
    // item's mark changed: radio mode unmarks the others, and the superitem follows.
    void _ItemMarked(BMenuItem* item);
    void _UpdateSuperitemLabel();
    // The bar or field that shows this tree, or null.
    BView* _Host() const;
    BMenu* _Root() const;
    // Where the bar or field showing this tree takes its changes; null while none shows it.
    MenuFeed* _Feed() const;
    // A bar shows its own tree.
    virtual MenuFeed* _OwnFeed() const;
    // Tell the GUI thread, if a bar or field shows this tree, what changed.
    void _ItemsInserted(int32 index, int32 count);
    void _ItemsRemoved(int32 index, int32 count);
    void _ItemChanged(const BMenuItem* item);
    // Every item's state, and the superitem's, which depend on the menu's mode and enabling.
    void _AllItemsChanged();
    void _SuperitemChanged();
};
