#include "NetCancel.h"

#include <sys/eventfd.h>
#include <unistd.h>

NetCancel::NetCancel() : fEventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

NetCancel::~NetCancel() {
    if (fEventFd >= 0) close(fEventFd);
}

// The counter is never read, so it stays readable; a full counter only refuses the write. The
// flag is a lock-free atomic, which a signal handler may set.
void NetCancel::Cancel() {
    fCanceled.store(true);
    uint64_t one = 1;
    ssize_t written = write(fEventFd, &one, sizeof(one));
    (void)written;
}

bool NetCancel::IsCanceled() const { return fCanceled.load(); }

void NetCancel::Reset() {
    uint64_t count;
    ssize_t drained = read(fEventFd, &count, sizeof(count));
    (void)drained;
    fCanceled.store(false);
}
