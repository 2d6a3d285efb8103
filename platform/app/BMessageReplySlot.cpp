/*
 * Settles one reply under fMutex: the first Deliver to set fDelivered wins, then either stores a
 * copy and wakes Wait, or posts it through fReplyTo. Fixed at construction, fReplyTo picks the
 * path, so it is read without the lock.
 */
#include "BMessageReplySlot.h"

#include "InterruptibleWait.h"

BMessageReplySlot::BMessageReplySlot(const BMessenger& replyTo) : fReplyTo(replyTo) {}

// The deleter's captured handle keeps the slot alive until the final delivery; waited must not be
// null, as the deleter uses the pointer.
std::shared_ptr<BMessageReplySlot> BMessageReplySlot::ForMessage(
    const std::shared_ptr<BMessageReplySlot>& waited) {
    // The message's copies share this handle; its deleter runs when the last copy goes.
    return std::shared_ptr<BMessageReplySlot>(waited.get(),
                                              [keep = waited](BMessageReplySlot* slot) {
                                                  if (!slot->HasReply())
                                                      slot->Deliver(BMessage(B_NO_REPLY));
                                              });
}

status_t BMessageReplySlot::Deliver(const BMessage& reply) {
    {
        std::lock_guard lock(fMutex);
        if (fDelivered) return B_DUPLICATE_REPLY;
        // Set before posting, so a failed post still uses up the one reply.
        fDelivered = true;
        if (!fReplyTo.has_value()) {
            fReply.emplace(reply);
            fArrived.notify_all();
            return B_OK;
        }
    }
    // Posted outside the mutex: the reply handler's looper may be this very thread's.
    BMessage copy(reply);
    return fReplyTo->SendMessage(&copy);
}

status_t BMessageReplySlot::Wait(bigtime_t timeout, BMessage* reply) {
    if (fReplyTo.has_value()) return B_BAD_REPLY;
    InterruptibleWait wait(fMutex, fArrived);
    std::unique_lock lock(fMutex);
    if (!wait.Wait(lock, timeout, [this] { return fReply.has_value(); })) return B_TIMED_OUT;
    // Copied, not moved out: a second Wait returns the same reply at once.
    if (reply != nullptr) *reply = *fReply;
    return B_OK;
}

bool BMessageReplySlot::HasReply() const {
    std::lock_guard lock(fMutex);
    return fDelivered;
}
