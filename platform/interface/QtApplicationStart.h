// Makes the Qt application, which connects to the display. Without a usable display Qt says so
// in several lines and aborts the process; here that becomes one line on standard error that
// names the problem (no DISPLAY or WAYLAND_DISPLAY, or the display that could not be opened) and
// exit status 1. Qt's other messages during the making are passed on once it has succeeded.
// GUI thread (the caller becomes it), once.
#pragma once

void CreateQtApplication(int& argc, char** argv);
