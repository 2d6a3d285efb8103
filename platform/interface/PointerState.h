// The pointer as the GUI thread last saw it: position in screen coordinates and the mouse
// buttons down. The GUI thread records every mouse event of the application; any thread may
// read the state, which is kept under our own mutex.
#pragma once

#include "BPoint.h"
#include "SupportDefs.h"

class PointerState {
public:
    // GUI thread, once: starts recording.
    static void Install();
    static void Get(BPoint* screenWhere, uint32* buttons);
    static void Set(BPoint screenWhere, uint32 buttons);
};
