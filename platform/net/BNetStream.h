// A connected byte stream: the transport one exchange runs over. The plain TCP endpoint is one,
// and a secure stream over such an endpoint is another, so the protocol reads and writes either
// the same way. A stream belongs to the one thread that runs its exchange.
#pragma once

#include "SupportDefs.h"

class BNetStream {
public:
    virtual ~BNetStream();

    // B_OK when the stream could be created and can carry data once connected.
    virtual status_t InitCheck() const = 0;
    // Bounds connecting, each send wait and each receive wait, in microseconds. A value of 0 or
    // less means the shortest bound, one second: no exchange ever waits without a limit.
    virtual void SetTimeout(bigtime_t timeout) = 0;
    // Sends all size bytes; returns the count sent or a negative status.
    virtual int32 Send(const void* data, size_t size) = 0;
    // Waits for data and returns up to size bytes of it: the count, 0 at the end of the stream
    // or when the time-out passed without data, or a negative status on an error.
    virtual int32 Receive(void* buffer, size_t size) = 0;
    virtual void Close() = 0;

    // Why the last connect, send or receive gave no data: 0 when it ended normally or at the
    // end of the stream, ETIMEDOUT when its time-out passed, otherwise the system's error number.
    virtual int Error() const = 0;
    // The system's words for Error() ("Connection refused", "Connection timed out"); "" for 0.
    const char* ErrorStr() const;
};
