/*
 * Keeps a table of thread records by id and takes each spawned thread through its life. Spawn
 * starts the OS thread at once but _Run holds it at a gate, Resume opens the gate, _Finish stores
 * the result, and WaitFor collects it and drops the record. Kill only sets a flag and wakes the
 * target, which then skips its function or unwinds out of it into _Run. fMutex guards the table,
 * names and states; it must not be held on a call to _Wake, which may lock it as the mutex of the
 * target's wait.
 */
#include "ThreadRegistry.h"

#include <string.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "InterruptibleWait.h"

// Holds the calling thread's record. For a thread this layer did not start, it drops the record
// from the registry when the thread ends, so the table does not grow with foreign threads.
class ThreadRegistryEntry {
public:
    std::shared_ptr<ThreadRecord> record;

    // A spawned thread's record stays in the table instead, since its result may still be waiting
    // to be collected.
    ~ThreadRegistryEntry() {
        if (record != nullptr && !record->spawned) ThreadRegistry::Default()._Forget(record->id);
    }
};

namespace {
thread_local ThreadRegistryEntry tEntry;
}

ThreadRegistry& ThreadRegistry::Default() {
    static ThreadRegistry* registry = new ThreadRegistry;
    return *registry;
}

thread_id ThreadRegistry::Spawn(thread_func function, const char* name, void* data) {
    if (function == nullptr) return B_BAD_VALUE;
    auto record = std::make_shared<ThreadRecord>();
    record->spawned = true;
    record->function = function;
    record->data = data;
    record->name = name != nullptr ? name : "";

    // Held until the record has its handle, id and table entry. _Run takes the same mutex before
    // it reads the record, so the new thread cannot get ahead of these assignments.
    std::lock_guard lock(fMutex);
    try {
        std::thread thread(&ThreadRegistry::_Run, record);
        record->handle = thread.native_handle();
        thread.detach();
    } catch (const std::system_error&) {
        return B_NO_MORE_THREADS;
    }
    record->id = fNextId++;
    fThreads[record->id] = record;
    return record->id;
}

status_t ThreadRegistry::Resume(thread_id thread) {
    std::shared_ptr<ThreadRecord> record;
    {
        std::lock_guard lock(fMutex);
        auto found = fThreads.find(thread);
        if (found == fThreads.end()) return B_BAD_THREAD_ID;
        record = found->second;
        if (!record->spawned || record->state != ThreadRecord::State::kSuspended)
            return B_BAD_THREAD_STATE;
        // Changed under fMutex, so of two concurrent calls only one passes the check above; the
        // other gets B_BAD_THREAD_STATE.
        record->state = ThreadRecord::State::kRunning;
    }
    std::lock_guard lock(record->sleepMutex);
    record->resumed = true;
    record->sleepCondition.notify_all();
    return B_OK;
}

status_t ThreadRegistry::WaitFor(thread_id thread, status_t* result) {
    // This shared pointer keeps the record alive through the wait, even if _Finish pushes it out
    // of the table meanwhile.
    std::shared_ptr<ThreadRecord> record = _Lookup(thread);
    if (record == nullptr) return B_BAD_THREAD_ID;
    if (record.get() == CurrentIfKnown()) return B_DONT_DO_THAT;
    if (!record->spawned) return B_NOT_ALLOWED;
    // The status is ignored on purpose: a thread that already runs or has ended just gives
    // B_BAD_THREAD_STATE, and the wait below covers both.
    Resume(thread);

    // Declared before the lock so that fMutex is released before this registration ends. _Wake
    // takes waitMutex first and then fMutex, and the opposite order here could deadlock.
    InterruptibleWait wait(fMutex, fEnded);
    std::unique_lock lock(fMutex);
    wait.Wait(lock, B_INFINITE_TIMEOUT,
              [&record] { return record->state == ThreadRecord::State::kEnded; });
    if (result != nullptr) *result = record->result;
    fThreads.erase(thread);
    fUncollected.erase(std::remove(fUncollected.begin(), fUncollected.end(), thread),
                       fUncollected.end());
    return B_OK;
}

status_t ThreadRegistry::Kill(thread_id thread) {
    std::shared_ptr<ThreadRecord> record = _Lookup(thread);
    if (record == nullptr) return B_BAD_THREAD_ID;
    if (record.get() == CurrentIfKnown()) {
        // EndCurrentThread throws, so only a thread that was not spawned reaches the return below.
        if (record->spawned) EndCurrentThread();
        return B_NOT_ALLOWED;
    }
    if (!record->spawned) return B_NOT_ALLOWED;
    {
        std::lock_guard lock(fMutex);
        if (record->state == ThreadRecord::State::kEnded) return B_BAD_THREAD_ID;
    }
    // Set before the wake, so that a target that wakes and checks its condition again finds the
    // flag.
    record->killed = true;
    _Wake(*record);
    return B_OK;
}

status_t ThreadRegistry::Rename(thread_id thread, const char* name) {
    if (name == nullptr) return B_BAD_VALUE;
    std::lock_guard lock(fMutex);
    auto found = fThreads.find(thread);
    if (found == fThreads.end() || found->second->state == ThreadRecord::State::kEnded)
        return B_BAD_THREAD_ID;
    ThreadRecord& record = *found->second;
    record.name = name;
    // The OS thread exists until its record is marked ended, which needs this mutex.
    pthread_setname_np(record.handle, OsName(record.name).c_str());
    return B_OK;
}

thread_id ThreadRegistry::Find(const char* name) {
    if (name == nullptr) return Current()->id;
    std::lock_guard lock(fMutex);
    // The map is ordered by id, so among threads of the same name the one with the lowest id wins.
    for (const auto& [id, record] : fThreads) {
        if (record->state != ThreadRecord::State::kEnded && record->name == name) return id;
    }
    return B_NAME_NOT_FOUND;
}

status_t ThreadRegistry::GetName(thread_id thread, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return B_BAD_VALUE;
    std::lock_guard lock(fMutex);
    auto found = fThreads.find(thread);
    if (found == fThreads.end()) return B_BAD_THREAD_ID;
    const std::string& name = found->second->name;
    // Leaves room for the terminator: "worker" with size 4 is copied as "wor", and the call still
    // returns B_OK.
    size_t length = std::min(name.size(), size - 1);
    memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
    return B_OK;
}

std::shared_ptr<ThreadRecord> ThreadRegistry::Current() {
    // The record is cached per thread, so only the first call from a foreign thread makes one and
    // takes the mutex.
    if (tEntry.record != nullptr) return tEntry.record;
    auto record = std::make_shared<ThreadRecord>();
    record->state = ThreadRecord::State::kRunning;
    record->handle = pthread_self();
    char name[16] = {};
    if (pthread_getname_np(record->handle, name, sizeof(name)) == 0) record->name = name;
    {
        std::lock_guard lock(fMutex);
        record->id = fNextId++;
        fThreads[record->id] = record;
    }
    tEntry.record = record;
    return record;
}

ThreadRecord* ThreadRegistry::CurrentIfKnown() { return tEntry.record.get(); }

// On a thread that was not spawned nothing here would catch this, and the process would terminate.
void ThreadRegistry::EndCurrentThread() { throw ThreadKilled{}; }

std::string ThreadRegistry::OsName(const std::string& name) {
    constexpr size_t kOsNameBytes = 15;
    if (name.size() <= kOsNameBytes) return name;
    size_t length = kOsNameBytes;
    // Back off over continuation bytes so that the cut falls before a character's first byte.
    while (length > 0 && (uint8(name[length]) & 0xC0) == 0x80) length--;
    return name.substr(0, length);
}

std::shared_ptr<ThreadRecord> ThreadRegistry::_Lookup(thread_id thread) {
    std::lock_guard lock(fMutex);
    auto found = fThreads.find(thread);
    return found != fThreads.end() ? found->second : nullptr;
}

// The entry of every spawned thread: names the OS thread, waits for resume_thread, runs the
// function and catches the unwinding of a kill, so ThreadKilled never leaves the thread.
void ThreadRegistry::_Run(std::shared_ptr<ThreadRecord> record) {
    ThreadRegistry& registry = Default();
    tEntry.record = record;
    {
        std::lock_guard lock(registry.fMutex);
        pthread_setname_np(pthread_self(), OsName(record->name).c_str());
    }
    {
        std::unique_lock lock(record->sleepMutex);
        // The predicate also covers a resume or kill that came before this wait began; a thread
        // killed while suspended passes the gate but never calls its function.
        record->sleepCondition.wait(lock, [&record] { return record->resumed || record->killed; });
    }
    status_t result = B_INTERRUPTED;
    if (!record->killed) {
        try {
            result = record->function(record->data);
        } catch (const ThreadKilled&) {
            result = B_INTERRUPTED;
        }
    }
    registry._Finish(*record, result);
}

void ThreadRegistry::_Finish(ThreadRecord& record, status_t result) {
    std::lock_guard lock(fMutex);
    record.state = ThreadRecord::State::kEnded;
    record.result = result;
    fUncollected.push_back(record.id);
    // Drops the oldest results first: the 257th uncollected one pushes out the first, whose id is
    // then unknown to WaitFor.
    while (fUncollected.size() > kMaxUncollected) {
        fThreads.erase(fUncollected.front());
        fUncollected.pop_front();
    }
    // Waiters for different threads share this condition, so all are woken and each checks its own
    // record.
    fEnded.notify_all();
}

void ThreadRegistry::_Forget(thread_id thread) {
    std::lock_guard lock(fMutex);
    fThreads.erase(thread);
}

void ThreadRegistry::_Wake(ThreadRecord& record) {
    {
        // Taking the mutex closes the gap between a sleeper's check of the flag and its wait: it
        // either sees killed or is already waiting when the notification comes.
        std::lock_guard lock(record.sleepMutex);
        record.sleepCondition.notify_all();
    }
    // The registered wait cannot end while waitMutex is held, so its mutex and condition live.
    std::lock_guard lock(record.waitMutex);
    if (record.waitingMutex != nullptr) {
        std::lock_guard waitingLock(*record.waitingMutex);
        record.waitingCondition->notify_all();
    }
}
