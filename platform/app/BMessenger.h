// An address for messages: a local looper or handler, or another program by its signature.
// A messenger is a small value; any thread may copy it and send through it.
#pragma once

#include <memory>

#include "BMessage.h"
#include "OS.h"
#include "SupportDefs.h"

class BHandler;
class BLooper;

class BMessenger {
public:
    BMessenger();
    // Targets a local handler (its looper resolves it) or a looper. *result gets B_OK, or
    // B_BAD_HANDLER when the handler belongs to no looper.
    BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
    // Targets another program. No other programs of this API run on this system, so the
    // messenger is valid only when the signature is the running application's own.
    BMessenger(const char* signature, team_id team = -1, status_t* result = nullptr);
    BMessenger(const BMessenger& other);
    BMessenger& operator=(const BMessenger& other);
    ~BMessenger();

    bool IsValid() const;
    bool IsTargetLocal() const;
    BHandler* Target(BLooper** looper) const;
    bool LockTarget() const;
    status_t LockTargetWithTimeout(bigtime_t timeout) const;

    status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
    status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
                         bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    // Sends a copy and waits for the reply: deliveryTimeout bounds the hand-over and replyTimeout
    // the wait (B_TIMED_OUT). A target that quits unanswered yields a B_NO_REPLY reply.
    status_t SendMessage(uint32 command, BMessage* reply) const;
    status_t SendMessage(BMessage* message, BMessage* reply,
                         bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
                         bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

    bool operator==(const BMessenger& other) const;

private:
    struct TargetInfo;
    std::shared_ptr<TargetInfo> fTarget;
};
