// The part of a window that any thread may read or change without the window's lock: frame,
// title, visibility, activation, workspaces and size limits. The GUI thread writes the frame
// and activation as the user changes them. Hold `mutex` for every access, briefly, and never
// while calling GuiThread::Call.
#pragma once

#include <mutex>
#include <string>

#include "BRect.h"
#include "SupportDefs.h"

struct WindowState {
    std::mutex mutex;
    BRect frame;
    std::string title;
    bool hidden = true;
    bool active = false;
    uint32 workspaces = 0;
    // Counts the window's own frame changes (MoveTo, ResizeTo); the GUI thread ignores what the
    // window system reports while a newer one is on its way.
    uint64 frameSerial = 0;
    float minWidth = 0, maxWidth = 32768, minHeight = 0, maxHeight = 32768;
};
