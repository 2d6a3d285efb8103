// What the tests on an X server ask of it: the X clients that speak for the server (xdotool,
// xwininfo, xprop), run to their end from any thread, whether a window is on screen and what
// the screen shows.
#pragma once

#include <string>
#include <vector>

#include "BPoint.h"
#include "BRect.h"
#include "GraphicsDefs.h"

class BWindow;

// Runs a program found on PATH; true when it ended with status 0. What it wrote to its standard
// output goes to output, when given.
bool RunTool(std::vector<std::string> arguments, std::string* output = nullptr);
// Whether the server shows the window (it is mapped and exposed); any thread but the GUI thread.
bool IsExposed(BWindow* window);
// The screen's pixel at a point, as the server shows it (alpha 255); any thread but the GUI
// thread.
rgb_color ScreenPixel(BPoint where);
// Whether any pixel of that part of the screen is dark, as text is.
bool HasDarkPixel(BRect frame);
