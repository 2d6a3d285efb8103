// The pointer: its position in screen coordinates, asked of the window system wherever the
// pointer is, and the mouse buttons down as the GUI thread last saw them. The GUI thread records
// the buttons of every mouse event of the application under our own mutex; any thread may ask.
#pragma once

#include "BPoint.h"
#include "SupportDefs.h"

class PointerState {
public:
    // GUI thread, once: starts recording.
    static void Install();
    static void Get(BPoint* screenWhere, uint32* buttons);
};
