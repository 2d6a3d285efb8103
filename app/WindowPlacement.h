// Where a window comes back at start-up: the place the settings saved, unless that is not a
// number or would leave the window wholly off every screen, when the window's default place is
// taken instead; then the window is pulled in so that the strip above its top edge, where the
// desktop puts the title bar, lies on a screen with enough of its width to grab. Plain functions
// of their arguments, for any thread; Screens asks the GUI thread.
#pragma once

#include <vector>

#include "BPoint.h"
#include "BRect.h"

class WindowPlacement {
public:
    // The room above a window's top edge that its title bar needs.
    static constexpr float kTitleBarRoom = 28;
    // How much of the top edge, at least, must lie on the screen (all of it when narrower).
    static constexpr float kGrip = 64;

    // The left-top corner for a window of bounds (0, 0, width, height) saved at saved, whose
    // default place is fallback, among the screens (frames in screen coordinates).
    static BPoint Place(BPoint saved, BPoint fallback, BRect bounds,
                        const std::vector<BRect>& screens);
    // A saved size (the right and bottom of the bounds): itself, but fallback when it is not a
    // number, and no larger than the largest screen.
    static BPoint Size(BPoint saved, BPoint fallback, const std::vector<BRect>& screens);
    // The frames of every screen, the main one first.
    static std::vector<BRect> Screens();
};
