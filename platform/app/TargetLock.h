// A scoped hold on the lock of a messenger's looper, for code that may run after that looper is
// gone (a worker writing into a window the quit sequence has deleted). The lock is taken through
// the messenger's registry token, which no later looper reuses, so a looper that is gone is
// neither locked nor touched, whatever has been made at its address since; while the lock is
// held the looper is not deleted. Released in the destructor, a kill's unwinding included. Used
// by one thread.
#pragma once

#include "BLooper.h"
#include "BMessenger.h"

template <typename Looper>
class TargetLock {
public:
    // target must address the looper itself, which must be a Looper.
    explicit TargetLock(const BMessenger& target) {
        BLooper* looper = nullptr;
        if (target.LockTarget()) target.Target(&looper);
        fLooper = static_cast<Looper*>(looper);
    }
    ~TargetLock() {
        if (fLooper != nullptr) fLooper->Unlock();
    }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    bool IsLocked() const { return fLooper != nullptr; }
    // The looper while it is locked; null when it was gone.
    Looper* Get() const { return fLooper; }
    Looper* operator->() const { return fLooper; }

private:
    Looper* fLooper;
};
