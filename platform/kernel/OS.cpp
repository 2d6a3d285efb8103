/*
 * Implements the kernel calls on the C++ and POSIX libraries: thread calls go straight to
 * ThreadRegistry::Default(), while clocks, atomics and debugger stand alone. Only snooze has
 * longer logic here, sleeping on the calling thread's own record so that a kill can cut it short.
 */
#include "OS.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ThreadRegistry.h"

namespace {
// Longer sleeps are taken as for ever: the clock arithmetic below must not overflow.
constexpr bigtime_t kForever = bigtime_t(1) << 52;

// Whole microseconds, the rest cut off: 2 s and 1500999 ns give 2001500.
bigtime_t ClockMicroseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
}  // namespace

// The third argument is ignored.
thread_id spawn_thread(thread_func function, const char* name, int32, void* data) {
    return ThreadRegistry::Default().Spawn(function, name, data);
}

status_t resume_thread(thread_id thread) { return ThreadRegistry::Default().Resume(thread); }

status_t wait_for_thread(thread_id thread, status_t* returnValue) {
    return ThreadRegistry::Default().WaitFor(thread, returnValue);
}

status_t kill_thread(thread_id thread) { return ThreadRegistry::Default().Kill(thread); }

status_t rename_thread(thread_id thread, const char* newName) {
    return ThreadRegistry::Default().Rename(thread, newName);
}

thread_id find_thread(const char* name) { return ThreadRegistry::Default().Find(name); }

status_t get_thread_name(thread_id thread, char* buffer, size_t size) {
    return ThreadRegistry::Default().GetName(thread, buffer, size);
}

status_t snooze(bigtime_t microseconds) {
    ThreadRecord* record = ThreadRegistry::CurrentIfKnown();
    const bool forever = microseconds >= kForever;
    if (record == nullptr || !record->spawned) {
        // Nobody can kill this thread, so a plain sleep will do.
        if (forever) {
            for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
        }
        if (microseconds > 0) std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
        return B_OK;
    }
    {
        std::unique_lock lock(record->sleepMutex);
        // Tested before sleeping and after each wakeup, so an earlier kill is not missed and a
        // spurious wakeup does not end the sleep.
        auto killed = [record] { return record->killed.load(); };
        if (forever) {
            record->sleepCondition.wait(lock, killed);
        } else if (microseconds > 0) {
            record->sleepCondition.wait_for(lock, std::chrono::microseconds(microseconds), killed);
        }
    }
    // Outside the block, so sleepMutex is free when the thread ends; a snooze of zero or less gets
    // here too and still notices a kill.
    if (record->killed) ThreadRegistry::EndCurrentThread();
    return B_OK;
}

// Does not jump when the date is set, unlike real_time_clock_usecs, so deadlines can be built on
// it.
bigtime_t system_time() { return ClockMicroseconds(CLOCK_MONOTONIC); }

bigtime_t real_time_clock_usecs() { return ClockMicroseconds(CLOCK_REALTIME); }

// Returns the value before the addition: adding 3 to 5 stores 8 and returns 5.
int32 atomic_add(int32* value, int32 addValue) {
    return std::atomic_ref<int32>(*value).fetch_add(addValue);
}

int32 atomic_get(int32* value) { return std::atomic_ref<int32>(*value).load(); }

void atomic_set(int32* value, int32 newValue) { std::atomic_ref<int32>(*value).store(newValue); }

void debugger(const char* message) {
    fprintf(stderr, "debugger: %s\n", message != nullptr ? message : "");
    fflush(stderr);
    abort();
}
