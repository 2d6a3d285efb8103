// A condition-variable wait that kill_thread can end. Platform code that blocks a thread for
// an unbounded time (looper locks, message queues, replies) waits through this class, so that a
// killed thread ends there instead of sleeping on. Used by the waiting thread only.
//
// Construct it before locking the mutex and let it go after unlocking it: kill_thread takes
// the mutex to wake the waiter, so the registration must never be changed while it is held.
#pragma once

#include <condition_variable>
#include <mutex>

#include "SupportDefs.h"

class InterruptibleWait {
public:
    InterruptibleWait(std::mutex& mutex, std::condition_variable& condition);
    ~InterruptibleWait();
    InterruptibleWait(const InterruptibleWait&) = delete;
    InterruptibleWait& operator=(const InterruptibleWait&) = delete;

    // Waits, with lock held on the constructor's mutex, until ready() is true or timeout
    // microseconds have passed (B_INFINITE_TIMEOUT for ever); returns ready()'s last answer.
    // When the calling thread is killed, the wait does not return: the thread unwinds to its
    // end, releasing lock on the way.
    template <typename Ready>
    bool Wait(std::unique_lock<std::mutex>& lock, bigtime_t timeout, Ready ready);

private:
    std::condition_variable& fCondition;
    bool fKillable;

    bool _Killed() const;
    [[noreturn]] static void _EndThread();
    // A system_time() deadline, or B_INFINITE_TIMEOUT.
    static bigtime_t _Deadline(bigtime_t timeout);
    // False once the deadline has passed.
    static bool _WaitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                           bigtime_t deadline);
};

template <typename Ready>
bool InterruptibleWait::Wait(std::unique_lock<std::mutex>& lock, bigtime_t timeout, Ready ready) {
    const bigtime_t deadline = _Deadline(timeout);
    while (!ready()) {
        if (fKillable && _Killed()) _EndThread();
        if (!_WaitUntil(fCondition, lock, deadline)) return ready();
    }
    return true;
}
