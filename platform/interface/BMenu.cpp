/*
 * Holds the items of a menu, passes their ownership in and out, and reports changes to the mirror
 * of the menu tree. An item points to its menu through fMenu, and a submenu to the item that opens
 * it through fSuperitem; _Root, _Host and _Feed climb these links to the bar or field at the top.
 * Edits change the items first and then send a MenuChange through the feed, or nothing when there
 * is none. A user's choice returns as an id in _ItemChosen, which finds the item and invokes it.
 */
#include "BMenu.h"

#include <algorithm>
#include <cstring>

#include "BMenuBar.h"
#include "BMenuField.h"
#include "BSeparatorItem.h"
#include "MenuFeed.h"

namespace {

// A change of menu: the top menu of a tree is 0 to the mirror, every other menu the id of the
// item that opens it.
MenuChange ChangeOf(const BMenu* menu, MenuChange::Kind kind, int32 index, int32 count) {
    MenuChange change;
    change.kind = kind;
    // The top menu of a menu field has a superitem too, but that item is in no menu, so the test
    // asks for Supermenu() and gives 0 there as well.
    change.menu = menu->Supermenu() != nullptr ? menu->Superitem()->_Id() : 0;
    change.index = index;
    change.count = count;
    return change;
}

}  // namespace

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fLayout(layout) {}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout)
    : BView(frame, name, resizingMode, flags), fLayout(layout) {}

BMenu::~BMenu() {
    for (BMenuItem* item : fItems) {
        // Cleared before the delete, so that the item no longer names this menu while it is
        // destroyed.
        item->fMenu = nullptr;
        delete item;
    }
}

bool BMenu::AddItem(BMenuItem* item) { return AddItem(item, CountItems()); }

bool BMenu::AddItem(BMenuItem* item, int32 index) {
    // An item that sits in a menu or belongs to a menu field is refused, since it can have one
    // place at a time. After false the item is still the caller's.
    if (item == nullptr || item->fMenu != nullptr || item->fField != nullptr) return false;
    if (index < 0 || index > CountItems()) return false;
    fItems.insert(fItems.begin() + index, item);
    item->fMenu = this;
    _ItemsInserted(index, 1);
    // Runs after the insert has been sent, so the mirror knows the new item before older marks are
    // taken away. In radio mode the new mark wins.
    if (item->IsMarked()) _ItemMarked(item);
    return true;
}

bool BMenu::AddItem(BMenu* submenu) { return AddItem(submenu, CountItems()); }

bool BMenu::AddItem(BMenu* submenu, int32 index) {
    // These checks come before the new BMenuItem is made, because AddItem does not delete an item
    // it refuses.
    if (submenu == nullptr || submenu->fSuperitem != nullptr) return false;
    if (index < 0 || index > CountItems()) return false;
    return AddItem(new BMenuItem(submenu), index);
}

bool BMenu::AddSeparatorItem() { return AddItem(new BSeparatorItem()); }

BMenuItem* BMenu::RemoveItem(int32 index) {
    if (index < 0 || index >= CountItems()) return nullptr;
    BMenuItem* item = fItems[index];
    fItems.erase(fItems.begin() + index);
    item->fMenu = nullptr;
    _ItemsRemoved(index, 1);
    // Without the removed mark the label falls back to another marked item or to the menu's name.
    if (item->IsMarked() && fLabelFromMarked) _UpdateSuperitemLabel();
    return item;
}

bool BMenu::RemoveItem(BMenuItem* item) {
    int32 index = IndexOf(item);
    return index >= 0 && RemoveItem(index) != nullptr;
}

bool BMenu::RemoveItem(BMenu* submenu) {
    int32 index = IndexOf(submenu);
    if (index < 0) return false;
    BMenuItem* item = RemoveItem(index);
    // With both links cut, deleting the item cannot reach the submenu, which goes back to the
    // caller. The cleared fSuperitem also lets it be added to a menu again.
    item->fSubmenu = nullptr;
    submenu->fSuperitem = nullptr;
    delete item;
    return true;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems) {
    if (index < 0 || count < 0 || index + count > CountItems()) return false;
    // Copied out first, since erase drops the pointers from fItems. With deleteItems false they
    // are not returned, so the caller must already hold them.
    std::vector<BMenuItem*> removed(fItems.begin() + index, fItems.begin() + index + count);
    fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
    bool markedRemoved = false;
    for (BMenuItem* item : removed) {
        item->fMenu = nullptr;
        // Read before the delete, after which the item is gone.
        markedRemoved = markedRemoved || item->IsMarked();
        if (deleteItems) delete item;
    }
    _ItemsRemoved(index, count);
    if (markedRemoved && fLabelFromMarked) _UpdateSuperitemLabel();
    return true;
}

int32 BMenu::CountItems() const { return static_cast<int32>(fItems.size()); }

BMenuItem* BMenu::ItemAt(int32 index) const {
    if (index < 0 || index >= CountItems()) return nullptr;
    return fItems[index];
}

BMenu* BMenu::SubmenuAt(int32 index) const {
    BMenuItem* item = ItemAt(index);
    return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::IndexOf(const BMenuItem* item) const {
    auto found = std::find(fItems.begin(), fItems.end(), item);
    return found != fItems.end() ? static_cast<int32>(found - fItems.begin()) : -1;
}

int32 BMenu::IndexOf(const BMenu* submenu) const {
    // Submenu() is null for a plain item, so a null argument would match the first of those.
    if (submenu == nullptr) return -1;
    for (int32 i = 0; i < CountItems(); i++)
        if (fItems[i]->Submenu() == submenu) return i;
    return -1;
}

// Searches depth first: an item's submenu comes before the next item, so an Open inside the first
// item's submenu is found ahead of an Open that is second in this menu.
BMenuItem* BMenu::FindItem(const char* label) const {
    if (label == nullptr) return nullptr;
    for (BMenuItem* item : fItems) {
        if (std::strcmp(item->Label(), label) == 0) return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(label)) return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const {
    for (BMenuItem* item : fItems) {
        // An item without a message matches no command, not even 0.
        if (item->Message() != nullptr && item->Command() == command) return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(command)) return found;
        }
    }
    return nullptr;
}

// Looks at this menu's own items and not into submenus, just as radio mode clears marks within one
// menu.
BMenuItem* BMenu::FindMarked() const {
    for (BMenuItem* item : fItems)
        if (item->IsMarked()) return item;
    return nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target) {
    status_t result = B_OK;
    for (BMenuItem* item : fItems) {
        status_t status = item->SetTarget(target);
        // A failure does not end the loop: the remaining items still get the target, and the first
        // error is returned. Items inside submenus are not visited here.
        if (status != B_OK && result == B_OK) result = status;
    }
    return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger) {
    status_t result = B_OK;
    for (BMenuItem* item : fItems) {
        status_t status = item->SetTarget(messenger);
        if (status != B_OK && result == B_OK) result = status;
    }
    return result;
}

void BMenu::SetRadioMode(bool radioMode) {
    fRadioMode = radioMode;
    // The label follows a mark in radio mode only, so leaving that mode ends it too. The marks
    // themselves stay.
    if (!radioMode) fLabelFromMarked = false;
    if (radioMode) {
        // Keep the first mark only: radio mode allows one.
        bool seen = false;
        for (BMenuItem* item : fItems) {
            // fMarked is written directly, because _AllItemsChanged below sends the items in one
            // change. With items 1 and 3 marked, 1 keeps its mark.
            if (item->fMarked && seen) item->fMarked = false;
            seen = seen || item->fMarked;
        }
    }
    _AllItemsChanged();
    _UpdateSuperitemLabel();
}

bool BMenu::IsRadioMode() const { return fRadioMode; }

void BMenu::SetCheckMode(bool checkMode) {
    fCheckMode = checkMode;
    _AllItemsChanged();
}

bool BMenu::IsCheckMode() const { return fCheckMode; }

void BMenu::SetLabelFromMarked(bool labelFromMarked) {
    if (labelFromMarked && !fRadioMode) {
        // Set before SetRadioMode, whose own _UpdateSuperitemLabel then already takes the marked
        // item's label. Turning the label off later leaves radio mode on.
        fLabelFromMarked = true;
        SetRadioMode(true);
        return;
    }
    fLabelFromMarked = labelFromMarked;
    _UpdateSuperitemLabel();
}

bool BMenu::IsLabelFromMarked() const { return fLabelFromMarked; }

void BMenu::SetEnabled(bool enabled) {
    if (enabled == fEnabled) return;
    fEnabled = enabled;
    // The menu's state is part of each entry's enabled flag, so the entries have to be sent again.
    _AllItemsChanged();
}

bool BMenu::IsEnabled() const { return fEnabled; }

menu_layout BMenu::Layout() const { return fLayout; }

BMenuItem* BMenu::Superitem() const { return fSuperitem; }

BMenu* BMenu::Supermenu() const { return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr; }

BMenu::_Entry BMenu::_EntryOf(const BMenuItem* item, bool withSubmenu) const {
    _Entry entry;
    entry.id = item->_Id();
    entry.label = item->Label();
    entry.shortcut = item->Shortcut(&entry.modifiers);
    entry.separator = dynamic_cast<const BSeparatorItem*>(item) != nullptr;
    // Combines the item with this menu, but not with the menus further up; _ItemChosen checks
    // those.
    entry.enabled = item->IsEnabled() && fEnabled;
    entry.marked = item->IsMarked();
    // A marked item counts as checkable in a plain menu too, so no entry is marked without being
    // checkable.
    entry.checkable = fRadioMode || fCheckMode || entry.marked;
    const BMenu* submenu = item->Submenu();
    entry.hasSubmenu = submenu != nullptr;
    // With withSubmenu false the entry still says that a submenu exists, but leaves out its
    // children. The children's entries are made by the submenu, because its own modes and enabled
    // state apply to them.
    if (submenu != nullptr && withSubmenu) {
        entry.children.reserve(submenu->fItems.size());
        for (const BMenuItem* child : submenu->fItems)
            entry.children.push_back(submenu->_EntryOf(child));
    }
    return entry;
}

void BMenu::_ItemChosen(BMessage* event) {
    int64 id = 0;
    if (event->FindInt64("item", &id) != B_OK) return;
    // The menu may have changed since the choice was made, which is why the event carries an id:
    // an item removed since is not found, and one disabled since is ignored.
    BMenuItem* item = _FindId(static_cast<uint64>(id));
    if (item == nullptr || !item->IsEnabled()) return;
    // Climbs from the item's own menu to the top, since one disabled menu on the way blocks
    // everything below it.
    for (BMenu* menu = item->Menu(); menu != nullptr; menu = menu->Supermenu())
        if (!menu->IsEnabled()) return;
    item->Invoke();
}

BMenuItem* BMenu::_FindId(uint64 id) const {
    for (BMenuItem* item : fItems) {
        if (item->_Id() == id) return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->_FindId(id)) return found;
        }
    }
    return nullptr;
}

void BMenu::_ItemMarked(BMenuItem* item) {
    // The other marks are cleared directly and sent one by one. The newly marked item is not sent
    // from here; for AddItem it went out with the insert.
    if (fRadioMode && item->IsMarked()) {
        for (BMenuItem* other : fItems) {
            if (other == item || !other->fMarked) continue;
            other->fMarked = false;
            _ItemChanged(other);
        }
    }
    if (fLabelFromMarked) _UpdateSuperitemLabel();
}

void BMenu::_UpdateSuperitemLabel() {
    if (fSuperitem == nullptr) return;
    // A menu named Size with Large marked labels its superitem Large, and Size again once no item
    // is marked or the flag is off. An equal label returns early, so nothing is sent for it.
    BMenuItem* marked = fLabelFromMarked ? FindMarked() : nullptr;
    const char* name = Name() != nullptr ? Name() : "";
    std::string label = marked != nullptr ? marked->Label() : name;
    if (label == fSuperitem->fLabel) return;
    fSuperitem->fLabel = std::move(label);
    _SuperitemChanged();
}

BMenu* BMenu::_Root() const {
    const BMenu* menu = this;
    while (menu->Supermenu() != nullptr) menu = menu->Supermenu();
    return const_cast<BMenu*>(menu);
}

BView* BMenu::_Host() const {
    BMenu* root = _Root();
    // The root's superitem is in no menu, or _Root would have climbed further, so its host is the
    // field it belongs to. Without a superitem the root must be a BMenuBar itself; a loose menu
    // gives null.
    if (root->fSuperitem != nullptr) return root->fSuperitem->fField;
    return dynamic_cast<BMenuBar*>(root);
}

// Null while the tree hangs in neither a bar nor a field, and changes made then are not sent. They
// reach the mirror when the tree is inserted under a menu with a feed, as _EntryOf then describes
// it whole.
MenuFeed* BMenu::_Feed() const {
    BMenu* root = _Root();
    if (root->fSuperitem == nullptr) return root->_OwnFeed();
    BMenuField* field = root->fSuperitem->fField;
    return field != nullptr ? field->fFeed.get() : nullptr;
}

MenuFeed* BMenu::_OwnFeed() const { return nullptr; }

void BMenu::_ItemsInserted(int32 index, int32 count) {
    MenuFeed* feed = _Feed();
    if (feed == nullptr || count <= 0) return;
    // The count is 0 because the entries show how many items come; a removal has no entries and
    // gives the count instead. The items must already be in fItems, from which the entries are
    // built.
    MenuChange change = ChangeOf(this, MenuChange::kInsert, index, 0);
    change.entries.reserve(count);
    for (int32 i = index; i < index + count; i++) change.entries.push_back(_EntryOf(fItems[i]));
    feed->Send(std::move(change));
}

void BMenu::_ItemsRemoved(int32 index, int32 count) {
    MenuFeed* feed = _Feed();
    if (feed == nullptr || count <= 0) return;
    feed->Send(ChangeOf(this, MenuChange::kRemove, index, count));
}

void BMenu::_ItemChanged(const BMenuItem* item) {
    MenuFeed* feed = _Feed();
    if (feed == nullptr) return;
    MenuChange change;
    // The submenu's content is left out, as it has not changed. The entry's id names the item, so
    // menu and index are not filled in.
    change.entries.push_back(_EntryOf(item, false));
    feed->Send(std::move(change));
}

void BMenu::_AllItemsChanged() {
    // Comes before the test for items, so that the superitem is refreshed for an empty menu too.
    _SuperitemChanged();
    MenuFeed* feed = _Feed();
    if (feed == nullptr || fItems.empty()) return;
    MenuChange change;
    change.entries.reserve(fItems.size());
    for (const BMenuItem* item : fItems) change.entries.push_back(_EntryOf(item, false));
    feed->Send(std::move(change));
}

void BMenu::_SuperitemChanged() {
    if (fSuperitem != nullptr) fSuperitem->_Changed();
}
