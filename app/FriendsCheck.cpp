/*
 * Runs one round at a time on its own thread, which alternates between _Wait and _Ask until the
 * round is stopped. Start creates the Round and the thread, Stop cancels, joins and frees them,
 * and Halt only signals. The stop flag, the halt flag and the round's pointer are shared between
 * threads under fLock; the hooks are called with that lock released.
 */
#include "FriendsCheck.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "CommandBlockManager.h"
#include "JournalExchange.h"
#include "QuietHost.h"
#include "ResponseBlockManager.h"

// The thread holds a plain pointer to this, so it must live until the thread is joined. Apart from
// the stop flag, the changing fields are used by the round's thread alone and need no lock.
struct FriendsCheck::Round {
    Round(FriendsCheck* owner, std::shared_ptr<QuietHost> quiet)
        : check(owner), host(std::move(quiet)) {}

    FriendsCheck* const check;
    const std::shared_ptr<QuietHost> host;
    bool stopped = false;  // under the check's lock
    std::string lastUpdate;
    int32 interval = kShortestWait;  // as the server last said, at least the shortest
    int32 backOff = 0;               // the wait after the last failure; 0 after an answer
};

FriendsCheck::FriendsCheck(std::shared_ptr<ProtocolHost> host, Hooks hooks, Pace pace)
    : fHost(std::move(host)), fHooks(std::move(hooks)), fPace(pace) {}

void FriendsCheck::SetPace(Pace pace) {
    std::lock_guard lock(fLock);
    fPace = pace;
}

FriendsCheck::FriendsCheck(std::shared_ptr<ProtocolHost> host, Hooks hooks)
    : FriendsCheck(std::move(host), std::move(hooks), Pace()) {}

FriendsCheck::~FriendsCheck() { Stop(); }

// The thread is made outside the lock, a leaf; a Halt meanwhile finds the round and stops it.
void FriendsCheck::Start() {
    Stop();
    Round* round;
    {
        std::lock_guard lock(fLock);
        // Tested under the same lock that publishes the round: a Halt either came earlier and
        // prevents it, or comes later and finds it to stop.
        if (fHalted) return;
        fRound = std::make_unique<Round>(this, std::make_shared<QuietHost>(fHost));
        round = fRound.get();
    }
    const thread_id thread =
        spawn_thread(&FriendsCheck::_Run, "FriendsCheck", B_NORMAL_PRIORITY, round);
    // A spawned thread does not run until it is resumed. A negative id is an error; it is stored
    // all the same, and Stop then skips the join but still frees the round.
    if (thread >= 0) resume_thread(thread);
    std::lock_guard lock(fLock);
    fThread = thread;
}

// Leaves the round in place: Resume tells from it that one was running, and the Stop inside Start
// later joins its thread.
void FriendsCheck::Halt() {
    std::lock_guard lock(fLock);
    fHalted = true;
    if (fRound == nullptr) return;
    fRound->stopped = true;
    fRound->host->Cancel();
    fStopped.notify_all();
}

void FriendsCheck::Resume() {
    bool wasRunning;
    {
        std::lock_guard lock(fLock);
        fHalted = false;
        wasRunning = fRound != nullptr;
    }
    // Called after the lock is released, because Start takes it itself. The new round knows no
    // "lastupdate" and waits a minute before its first ask.
    if (wasRunning) Start();
}

void FriendsCheck::Stop() {
    thread_id thread;
    {
        std::lock_guard lock(fLock);
        if (fRound == nullptr) return;
        fRound->stopped = true;
        fRound->host->Cancel();
        fStopped.notify_all();
        thread = std::exchange(fThread, -1);
    }
    status_t result;
    // Joined without the lock, which the thread needs to leave _Wait or _Ask; holding it here
    // would deadlock. The round is freed only afterwards, since the thread uses it to its end.
    if (thread >= 0) wait_for_thread(thread, &result);
    std::lock_guard lock(fLock);
    fRound.reset();
}

int32 FriendsCheck::_Run(void* data) {
    Round& round = *static_cast<Round*>(data);
    FriendsCheck* check = round.check;
    // The first ask waits too, out of the way of the log-on's own exchanges.
    int32 wait = kShortestWait;
    while (check->_Wait(round, wait)) {
        // A hook that is not set does not hold the asks back: the check counts as enabled and the
        // screen as unlocked.
        if (check->fHooks.enabled && !check->fHooks.enabled()) {
            check->_Report(State::kOff, kShortestWait, "");
            wait = kShortestWait;
        } else if (check->fHooks.screenLocked && check->fHooks.screenLocked()) {
            check->_Report(State::kPaused, kShortestWait, "");
            wait = kShortestWait;
        } else {
            check->_Ask(round);
            // The back-off stays in the round across pauses, so a failure after one goes on
            // doubling from there.
            wait = round.backOff > 0 ? round.backOff : round.interval;
        }
    }
    return B_OK;
}

bool FriendsCheck::_Wait(Round& round, int32 seconds) {
    std::unique_lock lock(fLock);
    // The predicate covers wakes without cause and a stop that came before the wait began, which
    // returns at once. The lock is released while waiting.
    fStopped.wait_for(lock, fPace.second * seconds, [&round] { return round.stopped; });
    return !round.stopped;
}

// One ask. A refusal or a reply without "success" backs off as a failure does.
void FriendsCheck::_Ask(Round& round) {
    CommandBlockManager request;
    request.SetValue("mode", "checkfriends", false);
    request.SetValue("lastupdate", round.lastUpdate.c_str(), true);
    std::unique_ptr<char[]> raw(JournalExchange(round.host.get()).SendCommand(&request));
    {
        // A stop cancels the exchange, and that must not be reported as a failure or change the
        // back-off.
        std::lock_guard lock(fLock);
        if (round.stopped) return;
    }
    std::string failure;
    if (raw == nullptr) {
        failure = round.host->TakeFailure();
        // Keeps the first line only; without a line break, find gives npos and the whole text
        // stays.
        failure = failure.substr(0, failure.find('\n'));
    } else {
        ResponseBlockManager reply(raw.get());
        const char* success = reply.GetValue("success", false);
        if (success != nullptr && std::string(success) == "OK") {
            // An answer without "lastupdate" keeps the earlier one for the next ask.
            if (const char* last = reply.GetValue("lastupdate", false)) round.lastUpdate = last;
            const char* interval = reply.GetValue("interval", false);
            // A missing or non-numeric interval counts as 0 and is raised to the shortest wait: 0
            // and 30 both give 60, and 100000 gives 86400.
            const long asked = interval != nullptr ? atol(interval) : 0;
            round.interval = int32(std::clamp(asked, long(kShortestWait), long(kLongestWait)));
            round.backOff = 0;
            const char* fresh = reply.GetValue("new", false);
            const bool news = fresh != nullptr && std::string(fresh) == "1";
            if (news && fHooks.news) fHooks.news();
            _Report(news ? State::kNews : State::kNothingNew, round.interval, "");
            return;
        }
        const char* message = reply.GetValue("errmsg", false);
        failure = message != nullptr ? message : "the answer could not be understood";
    }
    const int32 longest = std::max(kLongestBackOff, round.interval);
    // With an interval of 60, failures in a row wait 120, 240, 480, 960, 1920 and then 3600
    // seconds. With an interval of 7200 the limit is 7200 too, so the wait never drops below the
    // interval. The largest product, twice 86400, fits in 32 bits.
    round.backOff = std::min(2 * (round.backOff > 0 ? round.backOff : round.interval), longest);
    _Report(State::kFailed, round.backOff, failure);
}

void FriendsCheck::_Report(State state, int32 next, std::string detail) {
    if (fHooks.status) fHooks.status({state, next, std::move(detail)});
}

FriendsCheck::StatusLines FriendsCheck::StatusText(const Status& status) {
    // Rounds up to whole minutes: 60 seconds give 1, 61 give 2.
    const int32 minutes = (status.nextSeconds + 59) / 60;
    const std::string in =
        " in " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    switch (status.state) {
        case State::kNothingNew:
            return {"nothing new", "next look" + in};
        case State::kNews:
            return {"new ones", "next look" + in};
        case State::kFailed:
            return {"not checked: no answer", "next try" + in};
        case State::kPaused:
            return {"paused: screen locked", ""};
        case State::kOff:
            return {"off (see Settings)", ""};
    }
    // Reached only by a value outside the enum.
    return {};
}

// A name with bytes beyond the service's own ("a-z", digits, "_") cannot change the address's
// meaning: those are percent-encoded.
std::string FriendsCheck::FriendsPage(const std::string& host, bool secure,
                                      const std::string& user) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    // Unsigned, so that the shift below gives an index from 0 to 15. A user "a/b" becomes "a%2Fb"
    // and stays one path segment.
    for (unsigned char c : user) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-' || c == '.') {
            name += char(c);
        } else {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 0xF];
        }
    }
    return (secure ? "https://" : "http://") + host + "/~" + name + "/friends";
}
