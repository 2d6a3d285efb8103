// Kernel threads and timing. Threads are named, joinable, and cancellable cooperatively:
// kill_thread() makes the target's next snooze() or lock wait end its thread by unwinding its
// stack, so every scoped guard on the way releases its lock. Every function may be called from
// any thread. Threads this layer did not start (the main thread, say) get an id on first ask
// but cannot be killed.
#pragma once

#include "SupportDefs.h"

using thread_func = int32 (*)(void* data);

constexpr int32 B_LOW_PRIORITY = 5;
constexpr int32 B_NORMAL_PRIORITY = 10;
constexpr int32 B_DISPLAY_PRIORITY = 15;
constexpr int32 B_URGENT_DISPLAY_PRIORITY = 20;
constexpr int32 B_REAL_TIME_PRIORITY = 100;

constexpr int32 B_OS_NAME_LENGTH = 32;
constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// Creates a suspended thread; resume_thread starts it. Returns the id or a negative status.
// The priority is accepted for its shape; every thread runs at the process's priority.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
// Joins the thread (resuming it if it is still suspended); *returnValue gets its function's
// result, B_INTERRUPTED if it was killed. An ended thread's result is kept until one waiter has
// collected it; B_BAD_THREAD_ID after that, B_DONT_DO_THAT for the calling thread itself and
// B_NOT_ALLOWED for a thread this layer did not start.
status_t wait_for_thread(thread_id thread, status_t* returnValue);
// Marks the thread killed and wakes it; returns at once. The target ends at its next snooze(),
// looper lock wait, reply wait or wait_for_thread (or at once when it is still suspended);
// wait_for_thread then joins it. Killing the calling thread ends it here. B_NOT_ALLOWED for a
// thread this layer did not start, B_BAD_THREAD_ID for one that has ended.
status_t kill_thread(thread_id thread);
// The registry keeps the full name; the OS gets its longest prefix that fits (15 bytes).
status_t rename_thread(thread_id thread, const char* newName);
// The id of the calling thread when name is null, else of the first thread with that full name.
thread_id find_thread(const char* name);
// The full name kept in the registry (the OS sees only its longest accepted prefix).
status_t get_thread_name(thread_id thread, char* buffer, size_t size);

// Sleeps; returns B_OK. When the calling thread is killed meanwhile, snooze does not return:
// the thread ends.
status_t snooze(bigtime_t microseconds);
// Microseconds of a monotonic clock.
bigtime_t system_time();
// Microseconds since the epoch.
bigtime_t real_time_clock_usecs();

// atomic_add returns the value before the addition.
int32 atomic_add(int32* value, int32 addValue);
int32 atomic_get(int32* value);
void atomic_set(int32* value, int32 newValue);

// Prints the message to standard error and aborts the process.
[[noreturn]] void debugger(const char* message);
