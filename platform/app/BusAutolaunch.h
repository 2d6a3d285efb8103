// Keeps the program from starting a session bus of its own. Without one in the environment,
// Qt's D-Bus module, GLib and libsecret each launch a bus (dbus-launch, then a bus daemon, which
// in turn starts a keyring and the accessibility bus), and those outlive the program. Where the
// desktop gives no bus, the program works without: the credential store reports that no keyring
// is available.
#pragma once

// When neither DBUS_SESSION_BUS_ADDRESS nor a bus socket in $XDG_RUNTIME_DIR names a session
// bus, sets DBUS_SESSION_BUS_ADDRESS to an address that every D-Bus library refuses at once.
// Changes the environment: call it before any other thread runs (the application's constructor
// does, first of all).
void PreventBusAutolaunch();

// The address it sets, which no library can connect to.
constexpr char kNoSessionBusAddress[] = "disabled:";
