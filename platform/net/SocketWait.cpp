#include "SocketWait.h"

#include <poll.h>

#include <cerrno>
#include <climits>

#include "NetCancel.h"

namespace {

// Milliseconds left until deadline for poll, rounded up so that a short wait is not cut to 0.
int MillisecondsUntil(SocketClock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SocketClock::now()).count();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : int(left);
}

}  // namespace

SocketClock::time_point SocketDeadline(bigtime_t microseconds) {
    constexpr bigtime_t kLongest = bigtime_t(365) * 24 * 3600 * 1'000'000;
    return SocketClock::now() +
           std::chrono::microseconds(microseconds < kLongest ? microseconds : kLongest);
}

status_t WaitForSocket(int socket, short events, SocketClock::time_point deadline,
                       const NetCancel* cancel) {
    while (true) {
        if (cancel != nullptr && cancel->IsCanceled()) return B_CANCELED;
        // A descriptor of -1 is ignored by poll, so a cancel without one only misses the wake.
        pollfd entries[2] = {{socket, events, 0},
                             {cancel != nullptr ? cancel->Descriptor() : -1, POLLIN, 0}};
        int result = poll(entries, 2, MillisecondsUntil(deadline));
        if (entries[1].revents != 0) return B_CANCELED;
        if (result > 0) return B_OK;
        if (result == 0) {
            if (SocketClock::now() >= deadline) return B_TIMED_OUT;
            continue;
        }
        if (errno != EINTR) return status_from_errno(errno);
    }
}
