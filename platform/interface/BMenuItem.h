// One item of a menu: a label, a message sent to a target when the item is invoked, an optional
// Command+key shortcut (Ctrl+key on this system), a mark and an enabled state; or, made from a
// menu, the item that opens that submenu. The item's state lives here, under the lock of the
// window that shows its menu tree; the GUI thread shows a copy (BMenu).
//
// Invoke adds "when" (int64, system_time), "source" (pointer, the item) and "index" (int32, the
// item's index in its menu) to the copy it sends. Without a target of its own the item sends to
// the window that shows its menu. In a radio-mode menu, invoking an item marks it.
#pragma once

#include <string>

#include "BInvoker.h"

class BMenu;
class BMenuField;
class BWindow;

class BMenuItem : public BInvoker {
public:
    // Takes ownership of message (null for none). shortcut 0 means none; modifiers are added to
    // B_COMMAND_KEY, which every shortcut has.
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    // The item that opens submenu, labelled with the submenu's name; takes ownership of both.
    explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
    // Deletes the submenu. An item must be removed from its menu before it is deleted unless
    // the menu itself is deleting it.
    ~BMenuItem() override;

    virtual void SetLabel(const char* label);
    const char* Label() const;
    virtual void SetEnabled(bool enabled);
    // False when the item, or the menu it opens, is disabled.
    bool IsEnabled() const;
    virtual void SetMarked(bool marked);
    bool IsMarked() const;
    virtual void SetShortcut(char shortcut, uint32 modifiers);
    // The shortcut character (0 for none); *modifiers gets its modifiers, B_COMMAND_KEY included.
    char Shortcut(uint32* modifiers = nullptr) const;

    BMenu* Submenu() const;
    // The menu the item is in, or null.
    BMenu* Menu() const;

    // A null target gives the item back its default, the window showing its menu.
    status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr) override;
    status_t SetTarget(BMessenger messenger) override;
    // B_NOT_ALLOWED when the item is disabled; otherwise as BInvoker::Invoke.
    status_t Invoke(BMessage* message = nullptr) override;

    // A number that names the item for the GUI thread, unique for the whole run.
    uint64 _Id() const { return fId; }

private:
    friend class BMenu;
    friend class BMenuField;

    std::string fLabel;
    char fShortcut = 0;
    uint32 fModifiers = 0;
    bool fEnabled = true;
    bool fMarked = false;
    bool fTargetSet = false;
    const uint64 fId;
    BMenu* fSubmenu = nullptr;  // owned
    BMenu* fMenu = nullptr;
    // Set on the item a menu field keeps for its menu: the tree is shown by that field.
    BMenuField* fField = nullptr;

    BWindow* _Window() const;
    // Shows the item's new state: a field's own item on the field's button, any other item in
    // its menu.
    void _Changed();
};
