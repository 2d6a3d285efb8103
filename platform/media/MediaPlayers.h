// What the desktop's media players are playing, asked over the session bus through their MPRIS2
// interface ("org.mpris.MediaPlayer2.Player"). No bus library shows through this header.
//
// Every call blocks only its caller and is bounded by the time-out it is given: it opens a
// connection of its own, asks every player at once and closes the connection before it
// returns, so calls from several threads never share anything. Call it from a window's or a
// worker thread, never from the GUI thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SupportDefs.h"

// The track a player reports, as the bus carries it: UTF-8, each part empty when missing.
struct PlayingTrack {
    std::string title;                 // "xesam:title"
    std::vector<std::string> artists;  // "xesam:artist", without empty names
    std::string url;                   // "xesam:url"
};

class MediaPlayers {
public:
    // The session bus: DBUS_SESSION_BUS_ADDRESS, else the socket "bus" in XDG_RUNTIME_DIR
    // where there is one; empty when there is no session bus. Nothing is ever launched.
    static std::string SessionBusAddress();

    // Among the players on the bus at address ("org.mpris.MediaPlayer2.*", in name order), the
    // track of the first that reports "Playing" within timeout, else of the first "Paused";
    // none when there is no bus, no such player, or none answers in time. Only local (unix:)
    // addresses are used: a network address could hold the caller past its time-out.
    static std::optional<PlayingTrack> CurrentTrack(const std::string& address, bigtime_t timeout);
    // The same on the session bus.
    static std::optional<PlayingTrack> CurrentTrack(bigtime_t timeout);
};
