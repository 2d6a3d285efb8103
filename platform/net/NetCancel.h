// A wake-up that cancels network waits. Every stream given it (BNetStream::SetCancel) watches
// its descriptor beside its socket in each wait (WaitForSocket), so one Cancel ends the
// connects, sends and receives of all the exchanges that share it at once, on whatever threads
// they run, and makes later waits fail at once. A cancel is meant for the end of a program's
// network use, its quit, not for one exchange; Reset takes it back for a quit called off.
//
// Cancel may be called from any thread, as often as one likes; it never blocks. The object must
// outlive every stream that watches it, so it is shared with std::shared_ptr.
#pragma once

#include <atomic>

#include "SupportDefs.h"

class NetCancel {
public:
    NetCancel();
    ~NetCancel();
    NetCancel(const NetCancel&) = delete;
    NetCancel& operator=(const NetCancel&) = delete;

    void Cancel();
    bool IsCanceled() const;
    // Later waits wait again; the exchanges the cancel ended stay ended. For the thread that
    // decided not to quit after all; a Cancel that comes meanwhile may be lost.
    void Reset();
    // Readable (POLLIN) from the first Cancel on, for good. -1 when no descriptor could be made:
    // IsCanceled still answers, but a wait then notices the cancel only when it ends.
    int Descriptor() const { return fEventFd; }

private:
    std::atomic<bool> fCanceled{false};
    int fEventFd;
};
