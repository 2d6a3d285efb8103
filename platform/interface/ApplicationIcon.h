// The program's icon, which every window carries (the desktop shows it in title bars and task
// switchers). Any thread may set it; the GUI thread applies it.
#pragma once

#include <functional>

#include "SupportDefs.h"

class BBitmap;

class ApplicationIcon {
public:
    // Makes the bitmaps, one per size (e.g. 32 x 32 and 16 x 16), the program's icon, replacing
    // any earlier one; the pixels are copied. B_BAD_VALUE, with the icon left as it was, when
    // count is not positive or a bitmap is null or invalid.
    static status_t Set(const BBitmap* const* bitmaps, int32 count);
    // Runs set, which decodes the icon's images and calls Set, on the GUI thread once the first
    // window is on screen, so that decoding them does not delay that window.
    static void SetWhenShown(std::function<void()> set);
};
