/*
 * Gives blocking-style connects, sends and receives over a non-blocking socket: the system call is
 * tried first, and when it would block, WaitForSocket waits and the call or its outcome is looked
 * at again. Connect, Send and Receive each take one deadline at their start, so progress made in
 * between does not extend it. They note the reason for a failure in fError, apart from the status
 * they return. Connect replaces the socket the constructor opened, so a descriptor or socket
 * option taken before it does not carry over.
 */
#include "BNetEndpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline for poll, rounded up so that a short wait is not cut to 0.
int MillisecondsUntil(Clock::time_point deadline) {
    // With 300 microseconds left this gives 1; a 0 would make poll return at once and the wait
    // spin until the deadline.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    // INT_MAX milliseconds are about 24 days; a longer wait is polled in pieces by WaitForSocket.
    return left > INT_MAX ? INT_MAX : int(left);
}

// The error number for a wait that did not end ready: read right after it, errno is the poll's.
int WaitError(status_t status) {
    // A time-out or a cancel sets no errno of its own, so both get a fixed number here.
    if (status == B_TIMED_OUT) return ETIMEDOUT;
    if (status == B_CANCELED) return ECANCELED;
    return errno;
}

}  // namespace

// fStatus is set only here: a socket that fails to open later in Connect does not change
// InitCheck.
BNetEndpoint::BNetEndpoint(int type) : fType(type) { fStatus = _OpenSocket(AF_INET); }

BNetEndpoint::~BNetEndpoint() { Close(); }

status_t BNetEndpoint::_OpenSocket(int family) {
    if (fSocket >= 0) close(fSocket);
    fSocket = socket(family, fType | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fSocket < 0) {
        fError = errno;
        // With no family noted, Connect falls back to AF_INET when it opens its last socket.
        fFamily = AF_UNSPEC;
        return status_from_errno(fError);
    }
    fFamily = family;
    return B_OK;
}

status_t BNetEndpoint::InitCheck() const { return fStatus; }

BNetEndpoint::Deadline BNetEndpoint::TimeoutDeadline() const {
    // Far-away deadlines are clamped so that the sum cannot overflow the clock.
    constexpr bigtime_t kLongest = bigtime_t(365) * 24 * 3600 * 1'000'000;
    return Clock::now() + std::chrono::microseconds(fTimeout < kLongest ? fTimeout : kLongest);
}

status_t BNetEndpoint::WaitForSocket(short events, Deadline deadline) const {
    while (true) {
        // Asked before every poll, so a cancel without a descriptor is still noticed after a
        // signal or a shortened wait.
        if (_Canceled()) return B_CANCELED;
        // poll passes over a descriptor of -1: without a cancel only the socket is watched.
        pollfd entries[2] = {{fSocket, events, 0},
                             {fCancel != nullptr ? fCancel->Descriptor() : -1, POLLIN, 0}};
        int result = poll(entries, 2, MillisecondsUntil(deadline));
        // The cancel wins when the socket became ready in the same poll.
        if (entries[1].revents != 0) return B_CANCELED;
        // An error or hang-up on the socket also counts as ready; the caller's next socket call
        // brings it out.
        if (result > 0) return B_OK;
        if (result == 0) {
            if (Clock::now() >= deadline) return B_TIMED_OUT;
            continue;
        }
        if (errno != EINTR) return status_from_errno(errno);
    }
}

void BNetEndpoint::SetTimeout(bigtime_t timeout) {
    fTimeout = timeout > 0 ? timeout : kMinimalTimeout;
}

void BNetEndpoint::SetCancel(std::shared_ptr<const NetCancel> cancel) {
    fCancel = std::move(cancel);
}

status_t BNetEndpoint::Connect(const BNetAddress& address) {
    fError = 0;
    if (fStatus != B_OK) return fStatus;
    if (address.InitCheck() != B_OK) return address.InitCheck();
    if (_Canceled()) return _Failed(ECANCELED);
    const Deadline deadline = TimeoutDeadline();
    status_t status = B_ERROR;
    int error = 0;
    for (const BNetAddress::Entry& entry : address.Entries()) {
        // A socket whose connect failed cannot connect again, so every try gets a fresh one.
        if ((status = _OpenSocket(entry.family)) != B_OK) {
            error = fError;
            continue;
        }
        if (connect(fSocket, reinterpret_cast<const sockaddr*>(&entry.address), entry.length) == 0)
            return B_OK;
        if (errno != EINPROGRESS) {
            error = errno;
            status = status_from_errno(error);
            continue;
        }
        if ((status = WaitForSocket(POLLOUT, deadline)) != B_OK) {
            error = WaitError(status);
            // The deadline is shared and a cancel is final, so the remaining addresses are not
            // tried.
            break;
        }
        // Writable only means that the connect has ended; SO_ERROR tells how, with 0 for
        // connected.
        socklen_t length = sizeof(error);
        if (getsockopt(fSocket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error == 0) return B_OK;
        status = status_from_errno(error);
    }
    // Leave a fresh socket behind so that the endpoint can try another address.
    _OpenSocket(fFamily != AF_UNSPEC ? fFamily : AF_INET);
    // Set after the reopening, since _OpenSocket writes fError itself when it fails.
    fError = error;
    return status;
}

int32 BNetEndpoint::Send(const void* data, size_t size) {
    fError = 0;
    if (fSocket < 0) return B_NO_INIT;
    if (_Canceled()) return _Failed(ECANCELED);
    const Deadline deadline = TimeoutDeadline();
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    while (sent < size) {
        ssize_t result = send(fSocket, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (result >= 0) {
            // If 60 of 100 bytes were taken, the next send starts at byte 60 with 40 left.
            sent += size_t(result);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return _Failed(errno);
        if (status_t status = WaitForSocket(POLLOUT, deadline); status != B_OK) {
            fError = WaitError(status);
            return status;
        }
    }
    return sent > size_t(INT32_MAX) ? INT32_MAX : int32(sent);
}

int32 BNetEndpoint::Receive(void* buffer, size_t size) {
    fError = 0;
    if (fSocket < 0) return B_NO_INIT;
    if (size > size_t(INT32_MAX)) size = INT32_MAX;
    if (_Canceled()) return _Failed(ECANCELED);
    const Deadline deadline = TimeoutDeadline();
    while (true) {
        ssize_t result = recv(fSocket, buffer, size, 0);
        if (result >= 0) return int32(result);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return _Failed(errno);
        status_t status = WaitForSocket(POLLIN, deadline);
        if (status == B_OK) continue;
        fError = WaitError(status);
        // The 0 equals that of the end of the stream; only fError, ETIMEDOUT here and 0 there,
        // tells them apart.
        return status == B_TIMED_OUT ? 0 : status;
    }
}

status_t BNetEndpoint::_Failed(int error) {
    fError = error;
    return status_from_errno(error);
}

void BNetEndpoint::Close() {
    if (fSocket >= 0) close(fSocket);
    // The -1 makes a second Close do nothing and Send and Receive return B_NO_INIT; Connect can
    // still open a new socket.
    fSocket = -1;
}
