/*
 * Keeps a menu of friend groups whose tick marks hold the selection, exchanged with callers as a
 * 32-bit mask in which bit n stands for group n. Each item carries its group number in its
 * message, and items without one are passed over. A refill saves the mask, rebuilds the items and
 * ticks them again from it.
 */
#include "FriendGroupItems.h"

#include "BMenu.h"
#include "BMenuItem.h"
#include "BMessage.h"
#include "MessageCodes.h"
#include "ServerText.h"

namespace {

// The group number an item carries; 0 for none.
int32 NumberOf(const BMenuItem* item) {
    int32 number = 0;
    if (item->Message() == nullptr ||
        item->Message()->FindInt32(kGroupNumberField, &number) != B_OK)
        return 0;
    return number;
}

}  // namespace

uint32 FillFriendGroups(BMenu* menu, const BMessage* groups, BHandler* target) {
    // Must come before RemoveItems, which deletes the items and their marks with them.
    const uint32 ticked = TickedFriendGroups(menu);
    // The groups are toggles: each shows its tick, or the room for it.
    menu->SetCheckMode(true);
    menu->RemoveItems(0, menu->CountItems(), true);
    int32 number = 0;
    const char* name = nullptr;
    for (int32 i = 0; groups->FindInt32(kGroupNumberField, i, &number) == B_OK &&
                      groups->FindString(kGroupNameField, i, &name) == B_OK;
         i++) {
        // Keeps every later shift within the 32-bit mask; 0 is what NumberOf gives for no group.
        if (number < 1 || number > 31) continue;
        auto* chosen = new BMessage(kMsgFriendGroupChosen);
        chosen->AddInt32(kGroupNumberField, number);
        auto* item = new BMenuItem(NeutraliseBidiControls(name).c_str(), chosen);
        item->SetTarget(target);
        menu->AddItem(item);
    }
    TickFriendGroups(menu, ticked);
    // Read back from the menu, as a ticked group that is no longer listed has lost its bit.
    return TickedFriendGroups(menu);
}

void TickFriendGroups(BMenu* menu, uint32 bits) {
    for (int32 i = 0; i < menu->CountItems(); i++) {
        const int32 number = NumberOf(menu->ItemAt(i));
        if (number > 0) menu->ItemAt(i)->SetMarked((bits >> number) & 1);
    }
}

uint32 TickedFriendGroups(const BMenu* menu) {
    uint32 bits = 0;
    for (int32 i = 0; i < menu->CountItems(); i++) {
        const int32 number = NumberOf(menu->ItemAt(i));
        // Groups 1 and 3 ticked give 2 + 8 = 10.
        if (number > 0 && menu->ItemAt(i)->IsMarked()) bits |= uint32(1) << number;
    }
    return bits;
}

uint32 ListedFriendGroups(const BMenu* menu) {
    uint32 bits = 0;
    for (int32 i = 0; i < menu->CountItems(); i++)
        if (const int32 number = NumberOf(menu->ItemAt(i)); number > 0) bits |= uint32(1) << number;
    return bits;
}

bool ToggleFriendGroup(BMenu* menu, const BMessage* chosen) {
    int32 number = 0;
    // A number of 0 would otherwise match the first item that carries none.
    if (chosen->FindInt32(kGroupNumberField, &number) != B_OK || number < 1) return false;
    for (int32 i = 0; i < menu->CountItems(); i++) {
        if (NumberOf(menu->ItemAt(i)) != number) continue;
        menu->ItemAt(i)->SetMarked(!menu->ItemAt(i)->IsMarked());
        return true;
    }
    return false;
}
