// Whether the desktop's screen saver is active (the screen locked or blanked), as
// "org.freedesktop.ScreenSaver" tells over the session bus. Each call opens a connection of
// its own and is bounded by its time-out; it blocks only its caller.
#pragma once

#include <string>

#include "SupportDefs.h"

class ScreenSaver {
public:
    // True only when a screen saver on the bus at address answers GetActive with true within
    // timeout; false without a bus, without a screen saver, or without an answer.
    static bool IsActive(const std::string& address, bigtime_t timeout);
    // The same on the session bus.
    static bool IsActive(bigtime_t timeout);
};
