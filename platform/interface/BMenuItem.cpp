/*
 * Holds a menu item's state and carries out its invocation. The setters store a new label, mark,
 * shortcut or enabled state and then report it through _Changed, which goes to the menu field when
 * the item is a field's own and otherwise to the containing menu. Invoke turns away a disabled
 * item, marks the item in radio mode, and sends a stamped copy of the message to the item's own
 * target or, without one, to the window found by _Window.
 */
#include "BMenuItem.h"

#include <atomic>

#include "BMenu.h"
#include "BMenuField.h"
#include "BWindow.h"
#include "InterfaceDefs.h"
#include "OS.h"

namespace {
// Atomic, so that items made on different threads still get distinct ids; relaxed order is enough
// because no other data is published through the counter.
std::atomic<uint64> sNextItemId{1};
}

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, nullptr),
      fLabel(label != nullptr ? label : ""),
      fShortcut(shortcut),
      fModifiers(shortcut != 0 ? (modifiers | B_COMMAND_KEY) : 0),
      fId(sNextItemId.fetch_add(1, std::memory_order_relaxed)) {}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BInvoker(message, nullptr),
      fId(sNextItemId.fetch_add(1, std::memory_order_relaxed)),
      fSubmenu(submenu) {
    if (fSubmenu == nullptr) return;
    fSubmenu->fSuperitem = this;
    fLabel = fSubmenu->Name() != nullptr ? fSubmenu->Name() : "";
    // The marked item's label replaces the name: a menu named "Size" with "12" marked yields an
    // item labelled "12".
    if (fSubmenu->IsLabelFromMarked() && fSubmenu->FindMarked() != nullptr)
        fLabel = fSubmenu->FindMarked()->Label();
}

BMenuItem::~BMenuItem() {
    if (fSubmenu != nullptr) {
        // The back pointer is cleared first, so the submenu cannot reach this half-destroyed item
        // while it is being deleted.
        fSubmenu->fSuperitem = nullptr;
        delete fSubmenu;
    }
}

void BMenuItem::SetLabel(const char* label) {
    std::string newLabel = label != nullptr ? label : "";
    if (newLabel == fLabel) return;
    fLabel = std::move(newLabel);
    _Changed();
    if (fMarked && fMenu != nullptr && fMenu->IsLabelFromMarked()) fMenu->_UpdateSuperitemLabel();
}

const char* BMenuItem::Label() const { return fLabel.c_str(); }

void BMenuItem::SetEnabled(bool enabled) {
    if (enabled == fEnabled) return;
    fEnabled = enabled;
    _Changed();
}

bool BMenuItem::IsEnabled() const {
    return fEnabled && (fSubmenu == nullptr || fSubmenu->IsEnabled());
}

void BMenuItem::SetMarked(bool marked) {
    if (marked == fMarked) return;
    fMarked = marked;
    _Changed();
    // Runs for unmarking as well as marking, after fMarked is stored; the early return above ends
    // a repeated call with the same state.
    if (fMenu != nullptr) fMenu->_ItemMarked(this);
}

bool BMenuItem::IsMarked() const { return fMarked; }

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers) {
    fShortcut = shortcut;
    fModifiers = shortcut != 0 ? (modifiers | B_COMMAND_KEY) : 0;
    _Changed();
}

char BMenuItem::Shortcut(uint32* modifiers) const {
    if (modifiers != nullptr) *modifiers = fModifiers;
    return fShortcut;
}

BMenu* BMenuItem::Submenu() const { return fSubmenu; }

BMenu* BMenuItem::Menu() const { return fMenu; }

status_t BMenuItem::SetTarget(const BHandler* handler, const BLooper* looper) {
    status_t status = BInvoker::SetTarget(handler, looper);
    // Read back from the resulting messenger, and only on success: a failed call leaves the route
    // Invoke takes unchanged.
    if (status == B_OK) fTargetSet = Messenger().IsValid();
    return status;
}

status_t BMenuItem::SetTarget(BMessenger messenger) {
    status_t status = BInvoker::SetTarget(messenger);
    if (status == B_OK) fTargetSet = Messenger().IsValid();
    return status;
}

status_t BMenuItem::Invoke(BMessage* message) {
    if (!IsEnabled()) return B_NOT_ALLOWED;
    // Comes before the message check, so a radio item without a message is still marked although
    // B_BAD_VALUE is returned.
    if (fMenu != nullptr && fMenu->IsRadioMode()) SetMarked(true);

    const BMessage* source = message != nullptr ? message : Message();
    if (source == nullptr) return B_BAD_VALUE;
    // The three fields go into a copy, which keeps the item's own message reusable for the next
    // invocation.
    BMessage copy(*source);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    copy.AddInt32("index", fMenu != nullptr ? fMenu->IndexOf(this) : -1);
    if (fTargetSet) return BInvoker::Invoke(&copy);

    // Without a target of its own the item speaks to the window showing its menu.
    BWindow* window = _Window();
    if (window == nullptr) return B_BAD_PORT_ID;
    return BMessenger(window).SendMessage(&copy);
}

BWindow* BMenuItem::_Window() const {
    if (fField != nullptr) return fField->Window();
    if (fMenu == nullptr) return nullptr;
    BView* host = fMenu->_Host();
    return host != nullptr ? host->Window() : nullptr;
}

void BMenuItem::_Changed() {
    if (fField != nullptr)
        fField->_MenuChanged();
    else if (fMenu != nullptr)
        fMenu->_ItemChanged(this);
}
