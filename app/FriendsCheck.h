// Asks the server, while a user is logged on, whether the friends on the list wrote anything new
// ("checkfriends"), handing it the "lastupdate" of the previous answer (none the first time).
// The first ask comes a minute after the start, out of the way of the log-on's exchanges, and
// only learns where the friends stand. It waits the answer's "interval" before the next ask,
// and never less than a minute; after a
// failure it waits twice as long as the time before, up to an hour (at least the interval),
// and a good answer brings back the interval. A failure is never alerted: it shows only in the
// status. While the setting is off or the screen is locked it asks nothing and looks again a
// minute later.
//
// Threads: Start, Stop and the destructor on one thread (the application's); Halt on any thread,
// never waiting. The asks run on a thread of their own ("FriendsCheck"), which calls the hooks:
// they must not wait for the thread that calls Stop. Stop ends a wait or an exchange at once
// (the exchange's cancel) and joins the thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "OS.h"

class ProtocolHost;
class QuietHost;

class FriendsCheck {
public:
    // Seconds.
    static constexpr int32 kShortestWait = 60;
    static constexpr int32 kLongestBackOff = 3600;
    // A longer "interval" is read as this one, a day, so the doubling stays in range.
    static constexpr int32 kLongestWait = 86400;

    enum class State {
        kNothingNew,
        kNews,
        kFailed,  // no answer, or the server refused; detail says why
        kPaused,  // the screen is locked
        kOff,     // the setting is off
    };
    struct Status {
        State state;
        int32 nextSeconds;  // until the next look
        std::string detail;
    };
    struct Hooks {
        std::function<bool()> enabled;       // the setting, read before each ask
        std::function<bool()> screenLocked;  // asked before each ask
        std::function<void()> news;          // a friend wrote since the last answer
        std::function<void(const Status&)> status;
    };
    // How long one of the server's seconds lasts: a second but in tests.
    struct Pace {
        std::chrono::microseconds second = std::chrono::seconds(1);
    };

    // The exchanges go through host, quietly (QuietHost), with its credentials and settings.
    FriendsCheck(std::shared_ptr<ProtocolHost> host, Hooks hooks, Pace pace);
    FriendsCheck(std::shared_ptr<ProtocolHost> host, Hooks hooks);
    ~FriendsCheck();
    FriendsCheck(const FriendsCheck&) = delete;
    FriendsCheck& operator=(const FriendsCheck&) = delete;

    // Begins a round from no "lastupdate"; a round already running is stopped first.
    // Nothing after Halt.
    void Start();
    void Stop();
    // Ends the round running and every later one.
    void Halt();
    // Undoes a Halt (a quit the user took back): the round that was running begins again.
    void Resume();
    // The pace of the rounds started from now on.
    void SetPace(Pace pace);

    // The status as the Account Manager shows it: the state and when the next look comes.
    struct StatusLines {
        std::string state;
        std::string next;
    };
    static StatusLines StatusText(const Status& status);
    // The journal's friends page of user on the server: its base address and "/~user/friends".
    static std::string FriendsPage(const std::string& host, bool secure, const std::string& user);

private:
    struct Round;

    static int32 _Run(void* data);
    void _Ask(Round& round);
    // Waits seconds of the server's, or less when the round is stopped; false once it is.
    bool _Wait(Round& round, int32 seconds);
    void _Report(State state, int32 next, std::string detail);

    const std::shared_ptr<ProtocolHost> fHost;
    const Hooks fHooks;

    // Guards the pace, the round's flag and the halt, a leaf: the waits wait on it, nothing
    // else.
    std::mutex fLock;
    Pace fPace;
    std::condition_variable fStopped;
    bool fHalted = false;
    std::unique_ptr<Round> fRound;
    thread_id fThread = -1;
};
