// What the tests on an X server ask of it: the X clients that speak for the server (xdotool,
// xwininfo, xprop), run to their end from any thread, whether a window is on screen and what
// the screen shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "BPoint.h"
#include "BRect.h"
#include "GraphicsDefs.h"

class BWindow;

// Runs a program found on PATH; true when it ended with status 0. What it wrote to its standard
// output goes to output, when given.
bool RunTool(std::vector<std::string> arguments, std::string* output = nullptr);
// A coordinate as the tools take it: a whole number.
std::string Number(float value);
// Waits for a condition that the server brings about, checking every 20 ms, for up to a minute:
// long enough for a window to come up or a bubble to run its course on a loaded machine.
bool WaitUpToAMinute(const std::function<bool()>& condition);
// Whether the server shows the window (it is mapped and exposed); any thread but the GUI thread.
bool IsExposed(BWindow* window);
// The screen's pixel at a point, as the server shows it (alpha 255); any thread but the GUI
// thread.
rgb_color ScreenPixel(BPoint where);
// Whether any pixel of that part of the screen is dark, as text is.
bool HasDarkPixel(BRect frame);
