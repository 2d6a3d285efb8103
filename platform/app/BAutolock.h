// A scoped hold on a looper's lock: taken in the constructor, released in the destructor, so no
// early return (or a kill unwinding the thread) can leave it held. Used by one thread.
#pragma once

class BLooper;

class BAutolock {
public:
    explicit BAutolock(BLooper* looper);
    explicit BAutolock(BLooper& looper);
    ~BAutolock();
    BAutolock(const BAutolock&) = delete;
    BAutolock& operator=(const BAutolock&) = delete;

    // Whether the lock was taken (false when the looper is gone). Quit consumes the lock, so a
    // looper held by a BAutolock is quit only after the guard has been released.
    bool IsLocked() const;

private:
    BLooper* fLooper;
};
