/*
 * Registers the waiting thread's mutex and condition in its ThreadRecord, so that a kill can find
 * and wake it, and supplies the clock steps of Wait's loop. Threads without a spawned record skip
 * the registration and the killed test.
 */
#include "InterruptibleWait.h"

#include <chrono>

#include "OS.h"
#include "ThreadRegistry.h"

InterruptibleWait::InterruptibleWait(std::mutex& mutex, std::condition_variable& condition)
    : fCondition(condition) {
    ThreadRecord* record = ThreadRegistry::CurrentIfKnown();
    fKillable = record != nullptr && record->spawned;
    if (!fKillable) return;
    std::lock_guard lock(record->waitMutex);
    record->waitingMutex = &mutex;
    record->waitingCondition = &condition;
}

InterruptibleWait::~InterruptibleWait() {
    if (!fKillable) return;
    ThreadRecord* record = ThreadRegistry::CurrentIfKnown();
    std::lock_guard lock(record->waitMutex);
    record->waitingMutex = nullptr;
    record->waitingCondition = nullptr;
}

bool InterruptibleWait::_Killed() const { return ThreadRegistry::CurrentIfKnown()->killed; }

void InterruptibleWait::_EndThread() { ThreadRegistry::EndCurrentThread(); }

bigtime_t InterruptibleWait::_Deadline(bigtime_t timeout) {
    if (timeout == B_INFINITE_TIMEOUT) return B_INFINITE_TIMEOUT;
    const bigtime_t now = system_time();
    if (timeout <= 0) return now;
    // Compares by subtraction, since now + timeout could overflow; a sum past B_INFINITE_TIMEOUT
    // becomes no deadline.
    return timeout > B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + timeout;
}

bool InterruptibleWait::_WaitUntil(std::condition_variable& condition,
                                   std::unique_lock<std::mutex>& lock, bigtime_t deadline) {
    if (deadline == B_INFINITE_TIMEOUT) {
        condition.wait(lock);
        return true;
    }
    const bigtime_t now = system_time();
    if (now >= deadline) return false;
    condition.wait_for(lock, std::chrono::microseconds(deadline - now));
    // True even when the time ran out or the wakeup was spurious: Wait tests ready() again, and
    // the next call here finds the deadline passed.
    return true;
}
