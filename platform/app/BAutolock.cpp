/*
 * Keeps the looper pointer only if Lock succeeded, so the destructor releases just what the
 * constructor took.
 */
#include "BAutolock.h"

#include "BLooper.h"

BAutolock::BAutolock(BLooper* looper)
    : fLooper(looper != nullptr && looper->Lock() ? looper : nullptr) {}

BAutolock::BAutolock(BLooper& looper) : BAutolock(&looper) {}

BAutolock::~BAutolock() {
    if (fLooper != nullptr) fLooper->Unlock();
}

bool BAutolock::IsLocked() const { return fLooper != nullptr; }
