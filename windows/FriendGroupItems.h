// The check items of a Security menu's "Friend Groups" submenu: one per friend group of the
// log-on, in its order, each carrying its number; the ticked ones' bits make an entry's allow
// mask (group N is bit N; bit 0, every friend, has no item). Shared by Post Options and the
// Event Editor. The caller holds the lock of the menu's window.
#pragma once

#include "SupportDefs.h"

class BHandler;
class BMenu;
class BMessage;

// Replaces the items with the groups of a kMsgFriendGroups message, each item sending
// kMsgFriendGroupChosen with its number to target; the groups still listed stay ticked. Groups
// whose bit a 32-bit mask lacks are left out. Returns the bits still ticked.
uint32 FillFriendGroups(BMenu* menu, const BMessage* groups, BHandler* target);
// Ticks the items of the bits and unticks the others.
void TickFriendGroups(BMenu* menu, uint32 bits);
uint32 TickedFriendGroups(const BMenu* menu);
// The bits of every group the menu lists.
uint32 ListedFriendGroups(const BMenu* menu);
// Toggles the item of a kMsgFriendGroupChosen message's group; false when the menu has none.
bool ToggleFriendGroup(BMenu* menu, const BMessage* chosen);
