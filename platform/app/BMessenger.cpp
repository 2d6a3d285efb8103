/*
 * Resolves an address to a looper at the moment of use and posts messages there. The constructors
 * record a registry token and a handler; validity checks, locking and sending then look the token
 * up afresh, so a looper's end shows as a failed lookup. Sends queue a copy of the caller's
 * message, with a reply slot attached when an answer is wanted. The synchronous form then blocks
 * on that slot.
 */
#include "BMessenger.h"

#include <string.h>

#include "BApplication.h"
#include "BLooper.h"
#include "BMessageReplySlot.h"

// A local target: the looper's registry token and the handler (null for the looper's preferred
// handler; the looper itself for the looper).
struct BMessenger::TargetInfo {
    int32 token = -1;
    const BHandler* handler = nullptr;
};

BMessenger::BMessenger() = default;

// With only a handler, its looper is looked up here and fixed: a later move of the handler to
// another looper is not followed. If both are given they must belong together, or the result is
// B_MISMATCHED_VALUES. On an error fTarget stays null, so every send returns B_BAD_PORT_ID.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result) {
    status_t status = B_OK;
    if (handler == nullptr && looper == nullptr) {
        status = B_BAD_VALUE;
    } else if (handler != nullptr && looper == nullptr) {
        looper = handler->Looper();
        if (looper == nullptr) status = B_BAD_HANDLER;
    } else if (handler != nullptr && handler->Looper() != looper) {
        status = B_MISMATCHED_VALUES;
    }
    if (status == B_OK) {
        fTarget = std::make_shared<TargetInfo>();
        fTarget->token = looper->_Token();
        fTarget->handler = handler;
    }
    if (result != nullptr) *result = status;
}

BMessenger::BMessenger(const char* signature, team_id, status_t* result) {
    status_t status = B_BAD_PORT_ID;
    if (signature == nullptr) {
        status = B_BAD_VALUE;
    } else if (be_app != nullptr && strcasecmp(be_app->Signature(), signature) == 0) {
        fTarget = std::make_shared<TargetInfo>();
        fTarget->token = be_app->_Token();
        fTarget->handler = be_app;
        // IsValid reads fTarget, so the target is filled in first; it stays set even when the
        // check fails.
        if (IsValid()) status = B_OK;
    }
    if (result != nullptr) *result = status;
}

BMessenger::BMessenger(const BMessenger& other) = default;

// Copies share one TargetInfo, which nothing changes once a constructor has filled it.
BMessenger& BMessenger::operator=(const BMessenger& other) = default;

BMessenger::~BMessenger() = default;

bool BMessenger::IsValid() const {
    if (fTarget == nullptr) return false;
    std::shared_ptr<BLooper::Core> core = BLooper::_CoreOf(fTarget->token);
    return core != nullptr && BLooper::_IsValidTarget(*core);
}

// Stays true after the looper has quit, since only the record is tested; IsValid asks the
// registry.
bool BMessenger::IsTargetLocal() const { return fTarget != nullptr; }

// A null return has two meanings: the looper is gone, or the target is its preferred handler. Only
// *looper tells them apart.
BHandler* BMessenger::Target(BLooper** looper) const {
    BLooper* targetLooper = nullptr;
    if (fTarget != nullptr) BLooper::_CoreOf(fTarget->token, &targetLooper);
    if (looper != nullptr) *looper = targetLooper;
    return targetLooper != nullptr ? const_cast<BHandler*>(fTarget->handler) : nullptr;
}

bool BMessenger::LockTarget() const { return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK; }

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const {
    if (fTarget == nullptr) return B_BAD_VALUE;
    std::shared_ptr<BLooper::Core> core = BLooper::_CoreOf(fTarget->token);
    if (core == nullptr) return B_BAD_VALUE;
    return BLooper::_Lock(*core, timeout);
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const {
    BMessage message(command);
    return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t) const {
    if (message == nullptr) return B_BAD_VALUE;
    if (fTarget == nullptr) return B_BAD_PORT_ID;
    std::shared_ptr<BLooper::Core> core = BLooper::_CoreOf(fTarget->token);
    if (core == nullptr || !BLooper::_IsValidTarget(*core)) return B_BAD_PORT_ID;
    auto copy = std::make_unique<BMessage>(*message);
    // Whatever slot the caller's message carries must not be answered through this post, so the
    // copy starts without one.
    copy->fReplySlot = nullptr;
    if (replyTo != nullptr)
        copy->fReplySlot = std::make_shared<BMessageReplySlot>(BMessenger(replyTo));
    return BLooper::_Post(*core, std::move(copy), const_cast<BHandler*>(fTarget->handler),
                          fTarget->handler == nullptr);
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const {
    BMessage message(command);
    return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t,
                                 bigtime_t replyTimeout) const {
    if (message == nullptr || reply == nullptr) return B_BAD_VALUE;
    if (fTarget == nullptr) return B_BAD_PORT_ID;
    std::shared_ptr<BLooper::Core> core = BLooper::_CoreOf(fTarget->token);
    if (core == nullptr || !BLooper::_IsValidTarget(*core)) return B_BAD_PORT_ID;
    if (BLooper::_ThreadOf(*core) == find_thread(nullptr)) return B_MESSAGE_TO_SELF;

    // The wait uses this plain handle, while the message carries the one whose deleter delivers
    // B_NO_REPLY. With the plain handle in the message, dropping it unanswered would leave an
    // infinite wait hanging.
    auto slot = std::make_shared<BMessageReplySlot>();
    auto copy = std::make_unique<BMessage>(*message);
    copy->fReplySlot = BMessageReplySlot::ForMessage(slot);
    status_t status =
        BLooper::_Post(*core, std::move(copy), const_cast<BHandler*>(fTarget->handler),
                       fTarget->handler == nullptr);
    if (status != B_OK) return status;
    // After a timeout the message's own handle still keeps the slot alive, so a late reply has
    // somewhere to go.
    return slot->Wait(replyTimeout, reply);
}

// Two messengers without a target are equal. One made from a looper alone has a null handler, so
// it differs from one naming that looper as its handler, though the tokens match.
bool BMessenger::operator==(const BMessenger& other) const {
    if (fTarget == nullptr || other.fTarget == nullptr) return fTarget == other.fTarget;
    return fTarget->token == other.fTarget->token && fTarget->handler == other.fTarget->handler;
}
