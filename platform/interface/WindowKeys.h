// The keys every window knows, menu bar or not: Ctrl+Q asks the application to quit
// (B_QUIT_REQUESTED to be_app) and Ctrl+W asks the window to close (B_QUIT_REQUESTED to the
// window, as its close box does; its QuitRequested decides). A menu item with the same
// shortcut wins, as its shortcut is matched before the key reaches any widget, and a view that
// has the focus never sees these keys. GUI thread.
#pragma once

class WindowKeys {
public:
    // GUI thread, once: the keys work from here on.
    static void Install();
};
