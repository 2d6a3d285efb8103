// What the Settings window's tabs share: the flags of their controls and boxes.
#pragma once

#include "InterfaceDefs.h"

constexpr uint32 kSettingsControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kSettingsBoxFlags = B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS;
