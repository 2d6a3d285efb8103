// The meeting point of a synchronous send and its reply: the sender waits on the slot, the
// receiver delivers at most one reply into it, and a message destroyed unanswered delivers
// B_NO_REPLY. Shared by the sending thread and the receiving looper's thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "BMessage.h"

class BMessageReplySlot {
public:
    // Returns B_DUPLICATE_REPLY when a reply was delivered already.
    status_t Deliver(const BMessage& reply);
    // Waits up to timeout microseconds (B_INFINITE_TIMEOUT for ever); B_TIMED_OUT when none came.
    status_t Wait(bigtime_t timeout, BMessage* reply);
    bool HasReply() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable fArrived;
    std::optional<BMessage> fReply;
};
