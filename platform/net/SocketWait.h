// The one way the network layer blocks: on a socket, until it is ready, a deadline passes or a
// NetCancel fires. Every stream waits through it (the plain endpoint, and any transport layered
// on a socket), so one cancel reaches all of their waits alike. Any thread; no state.
#pragma once

#include <chrono>

#include "SupportDefs.h"

class NetCancel;

using SocketClock = std::chrono::steady_clock;

// Now plus microseconds; far-away deadlines are clamped so that the sum cannot overflow.
SocketClock::time_point SocketDeadline(bigtime_t microseconds);

// Waits until socket is ready for events (POLLIN, POLLOUT). Returns B_OK when ready,
// B_TIMED_OUT once the deadline has passed, B_CANCELED when cancel (which may be null) has
// fired, before the call or during it, or the poll error.
status_t WaitForSocket(int socket, short events, SocketClock::time_point deadline,
                       const NetCancel* cancel);
