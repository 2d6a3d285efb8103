// Real MPRIS2 players for tests, each a process of its own on the bus at the address given:
// mpv with its MPRIS plugin, playing a short sound file that the test makes, with audio to the
// null output; and a silent one that owns a player's name and never answers a call. Each ends
// with its object.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "MediaPlayers.h"

// Why mpv with its MPRIS plugin cannot run here; empty when it can.
std::string MediaPlayerUnavailable();

// Writes a one-second WAV file whose INFO tags carry title and artist, each left out when
// empty; mpv reads them as the track's metadata.
bool WriteTestSound(const std::string& path, const std::string& title, const std::string& artist);

class TestPlayer {
public:
    enum class State { kPlaying, kPaused };

    // Plays the file at path over and over, or holds it paused at its start.
    TestPlayer(const std::string& address, const std::string& path, State state);
    ~TestPlayer();
    TestPlayer(const TestPlayer&) = delete;
    TestPlayer& operator=(const TestPlayer&) = delete;

    bool Started() const { return fPid > 0; }

private:
    pid_t fPid = -1;
};

class SilentPlayer {
public:
    SilentPlayer(const std::string& address, const std::string& name);
    ~SilentPlayer();
    SilentPlayer(const SilentPlayer&) = delete;
    SilentPlayer& operator=(const SilentPlayer&) = delete;

    // True once the helper owns the name.
    bool Owned() const { return fOwned; }

private:
    pid_t fPid = -1;
    int fInput = -1;
    bool fOwned = false;
};

// Asks the bus at address until the track reported has this title, for up to 30 seconds, and
// returns the last answer.
std::optional<PlayingTrack> WaitForTitle(const std::string& address, const std::string& title);
