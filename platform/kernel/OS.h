// Kernel threads and timing. Threads are named, joinable, and cancellable cooperatively:
// kill_thread() makes the target's next snooze() or lock wait end its thread, never leaving a
// lock held. Every function may be called from any thread.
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
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
// Joins the thread; *returnValue gets its function's result (B_INTERRUPTED if it was killed).
status_t wait_for_thread(thread_id thread, status_t* returnValue);
status_t kill_thread(thread_id thread);
status_t rename_thread(thread_id thread, const char* newName);
// The id of the calling thread when name is null, else of the first thread with that full name.
thread_id find_thread(const char* name);
// The full name kept in the registry (the OS sees only its longest accepted prefix).
status_t get_thread_name(thread_id thread, char* buffer, size_t size);

// Sleeps; returns B_OK, or B_INTERRUPTED when the calling thread was killed meanwhile (the
// thread then unwinds to its end as soon as control returns to the platform).
status_t snooze(bigtime_t microseconds);
bigtime_t system_time();
bigtime_t real_time_clock_usecs();

int32 atomic_add(int32* value, int32 addValue);
int32 atomic_get(int32* value);
void atomic_set(int32* value, int32 newValue);

// Prints the message to standard error and aborts the process.
[[noreturn]] void debugger(const char* message);
