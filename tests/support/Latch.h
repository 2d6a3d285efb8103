// A one-shot signal between threads: Wait returns once Open has been called, waited for through
// a condition variable, never a fixed sleep.
#pragma once

#include <condition_variable>
#include <mutex>

class Latch {
public:
    void Open() {
        std::lock_guard lock(fMutex);
        fOpen = true;
        fChanged.notify_all();
    }
    void Wait() {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [this] { return fOpen; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fOpen = false;
};
