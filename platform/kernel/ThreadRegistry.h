// The kernel layer's table of threads: id, full name, state and kill flag of every thread that
// spawn_thread started or that asked for its id. Internal to platform/kernel (OS.cpp and
// InterruptibleWait.cpp); everything else uses OS.h. Every method may be called from any thread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "OS.h"

// Thrown in a killed thread to unwind it; only the thread's own entry in ThreadRegistry
// catches it, so it never leaves the thread and every scoped lock on the way is released.
struct ThreadKilled {};

struct ThreadRecord {
    enum class State { kSuspended, kRunning, kEnded };

    thread_id id = -1;
    // Started by spawn_thread; only such threads can be killed and joined.
    bool spawned = false;
    thread_func function = nullptr;
    void* data = nullptr;
    std::atomic<bool> killed = false;

    // Guarded by the registry's mutex.
    std::string name;
    pthread_t handle{};
    State state = State::kSuspended;
    status_t result = B_OK;

    // The start gate (resumed) and snooze wait here; kill_thread always wakes them.
    std::mutex sleepMutex;
    std::condition_variable sleepCondition;
    bool resumed = false;

    // The wait the thread is in through InterruptibleWait, so kill_thread can wake it.
    std::mutex waitMutex;
    std::mutex* waitingMutex = nullptr;
    std::condition_variable* waitingCondition = nullptr;
};

class ThreadRegistry {
public:
    // The process's registry. It is never destroyed, so threads still running at exit stay safe.
    static ThreadRegistry& Default();

    thread_id Spawn(thread_func function, const char* name, void* data);
    status_t Resume(thread_id thread);
    status_t WaitFor(thread_id thread, status_t* result);
    status_t Kill(thread_id thread);
    status_t Rename(thread_id thread, const char* name);
    thread_id Find(const char* name);
    status_t GetName(thread_id thread, char* buffer, size_t size);

    // The calling thread's record; one is made for a thread this layer did not start.
    std::shared_ptr<ThreadRecord> Current();
    // The calling thread's record, or null when it has none yet.
    static ThreadRecord* CurrentIfKnown();
    // Ends the calling thread, which must have been spawned, by unwinding it.
    [[noreturn]] static void EndCurrentThread();

    // The longest prefix of name that the OS takes as a thread name (15 bytes), cut before a
    // partial UTF-8 sequence.
    static std::string OsName(const std::string& name);

    // Ended threads whose result nobody collected are forgotten beyond this many.
    static constexpr size_t kMaxUncollected = 256;

private:
    friend class ThreadRegistryEntry;

    std::mutex fMutex;
    std::condition_variable fEnded;
    std::map<thread_id, std::shared_ptr<ThreadRecord>> fThreads;
    std::deque<thread_id> fUncollected;
    thread_id fNextId = 1;

    ThreadRegistry() = default;
    std::shared_ptr<ThreadRecord> _Lookup(thread_id thread);
    static void _Run(std::shared_ptr<ThreadRecord> record);
    void _Finish(ThreadRecord& record, status_t result);
    void _Forget(thread_id thread);
    static void _Wake(ThreadRecord& record);
};
