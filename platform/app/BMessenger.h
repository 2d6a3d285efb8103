// An address for messages: a local looper or handler, or another program by its signature.
// A messenger is a small value; any thread may copy it and send through it, but one messenger
// object is not assigned while another thread uses it. It refers to its looper through the
// looper registry, never by pointer, so a messenger to a looper that has quit is simply
// invalid and sending through it fails with B_BAD_PORT_ID.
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
    BMessenger(const BHandler* handler, const BLooper* looper = nullptr,
               status_t* result = nullptr);
    // Targets another program. No other programs of this API run on this system, so the
    // messenger is valid only when the signature is the running application's own (then it
    // targets be_app); otherwise *result gets B_BAD_PORT_ID and every send fails at once.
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
    // the wait (B_TIMED_OUT). Queues have no bound, so the hand-over never waits. A target that
    // drops the message unanswered (handles it without replying, or quits first) yields a
    // B_NO_REPLY reply. Sending to the calling thread's own looper fails with B_MESSAGE_TO_SELF,
    // as it could only time out.
    status_t SendMessage(uint32 command, BMessage* reply) const;
    status_t SendMessage(BMessage* message, BMessage* reply,
                         bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
                         bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

    // Same looper and handler.
    bool operator==(const BMessenger& other) const;

private:
    struct TargetInfo;
    std::shared_ptr<TargetInfo> fTarget;
};
