// The meeting point of a message and its reply. For a synchronous send the sender waits on the
// slot, the receiver delivers at most one reply into it, and when the last copy of the message
// is destroyed unanswered the slot receives a B_NO_REPLY message instead. For a message posted
// with a reply handler, the reply is posted to that handler. Shared by the sending thread and
// the receiving looper's thread; every method may be called from any thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "BMessage.h"
#include "BMessenger.h"

class BMessageReplySlot {
public:
    // A slot the sender waits on.
    BMessageReplySlot() = default;
    // A slot that posts its reply to replyTo.
    explicit BMessageReplySlot(const BMessenger& replyTo);

    // The slot a message carries for a synchronous send: it shares this slot, and when the
    // last message copy holding it is destroyed with no reply delivered, it delivers B_NO_REPLY.
    static std::shared_ptr<BMessageReplySlot> ForMessage(
        const std::shared_ptr<BMessageReplySlot>& waited);

    // Returns B_DUPLICATE_REPLY when a reply was delivered already, or the post's error when
    // the reply handler is gone.
    status_t Deliver(const BMessage& reply);
    // Waits up to timeout microseconds (B_INFINITE_TIMEOUT for ever); B_TIMED_OUT when none came,
    // B_BAD_REPLY on a slot that forwards its reply. A killed thread ends in this wait.
    status_t Wait(bigtime_t timeout, BMessage* reply);
    bool HasReply() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable fArrived;
    bool fDelivered = false;
    std::optional<BMessage> fReply;
    std::optional<BMessenger> fReplyTo;
};
