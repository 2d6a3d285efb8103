// Saves what a window shows, for tests and for a person to look at. Call from any thread but
// the GUI thread, without holding the window's lock.
#pragma once

#include "SupportDefs.h"

class BWindow;

class WindowSnapshot {
public:
    // Runs the window's pending draws, then grabs its content area and writes it as a PNG file.
    // B_OK, or B_IO_ERROR when the file cannot be written.
    static status_t SavePng(BWindow* window, const char* path);
    // Grabs the main screen as the window system shows it, every window where it stacks, and
    // writes it as a PNG file. Windows draw on their own threads: let them settle first.
    static status_t SaveScreenPng(const char* path);
};
