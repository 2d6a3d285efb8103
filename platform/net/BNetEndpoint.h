// A TCP (stream) or UDP (datagram) endpoint over a POSIX socket, the plain transport of an
// exchange. Connecting is bounded by the time-out as well as every wait for sending or receiving;
// the socket stays non-blocking throughout. Every wait on the socket, the endpoint's own and
// those of a proxy tunnel or a secure stream running over it, goes through WaitForSocket, which
// also watches the endpoint's cancel: one NetCancel fired ends all of them at once. An endpoint
// belongs to one thread at a time.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <memory>

#include "BNetAddress.h"
#include "BNetStream.h"
#include "NetCancel.h"

class BNetEndpoint : public BNetStream {
public:
    // The time-out until SetTimeout changes it.
    static constexpr bigtime_t kDefaultTimeout = 10'000'000;
    // What a time-out of 0 or less stands for.
    static constexpr bigtime_t kMinimalTimeout = 1'000'000;

    explicit BNetEndpoint(int type = SOCK_STREAM);
    ~BNetEndpoint() override;
    BNetEndpoint(const BNetEndpoint&) = delete;
    BNetEndpoint& operator=(const BNetEndpoint&) = delete;

    status_t InitCheck() const override;
    void SetTimeout(bigtime_t timeout) override;
    bigtime_t Timeout() const { return fTimeout; }
    // From then on every wait watches cancel beside the socket, and connecting, sending and
    // receiving fail with B_CANCELED (Receive returns it as a negative count) once it has
    // fired, also when it had before the call. Null watches nothing.
    void SetCancel(std::shared_ptr<const NetCancel> cancel);
    // Tries every resolved address of address in turn until one accepts, all within one
    // time-out. Returns B_OK, the address's own error when it did not resolve (whose words are
    // the address's ErrorStr), B_TIMED_OUT, B_CANCELED, or the status of the last refusal.
    status_t Connect(const BNetAddress& address);
    int32 Send(const void* data, size_t size) override;
    int32 Receive(void* buffer, size_t size) override;
    void Close() override;
    int Error() const override { return fError; }

    int Socket() const { return fSocket; }

    using Deadline = std::chrono::steady_clock::time_point;
    // One time-out from now.
    Deadline TimeoutDeadline() const;
    // Waits until the socket is ready for events (POLLIN, POLLOUT), deadline passes or the
    // cancel fires. Returns B_OK when it is, B_TIMED_OUT, B_CANCELED, or the poll error.
    status_t WaitForSocket(short events, Deadline deadline) const;

private:
    status_t _OpenSocket(int family);
    // Notes error for Error() and returns its status.
    status_t _Failed(int error);
    bool _Canceled() const { return fCancel != nullptr && fCancel->IsCanceled(); }

    int fType;
    int fSocket = -1;
    int fFamily = AF_UNSPEC;
    status_t fStatus = B_NO_INIT;
    bigtime_t fTimeout = kDefaultTimeout;
    int fError = 0;
    std::shared_ptr<const NetCancel> fCancel;
};
