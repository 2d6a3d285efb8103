// The keys every window knows, whatever has the focus in it:
// - A menu item's shortcut wins over the focused widget's own use of the key: Ctrl+A chooses an
//   item with that shortcut even in a text field, whose select-all it would otherwise be. A key
//   that no enabled item of the window's menu bar claims keeps the field's meaning.
// - Ctrl+Q asks the application to quit (B_QUIT_REQUESTED to be_app) and Ctrl+W asks the window
//   to close (B_QUIT_REQUESTED to the window, as its close box does; its QuitRequested decides),
//   menu bar or not. A menu item with the same shortcut wins, and a view that has the focus never
//   sees these keys.
// - F10 opens the first menu of the window's menu bar; the arrows move through the menus and
//   their items, Enter chooses, Escape closes the menu (and then leaves the bar). Alt pressed and
//   released alone puts the bar in the same keyboard mode with its first menu lit (the bar's
//   style asks Qt for it).
// GUI thread.
#pragma once

class WindowKeys {
public:
    // GUI thread, once: the keys work from here on.
    static void Install();
};
