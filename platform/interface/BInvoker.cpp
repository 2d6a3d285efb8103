/*
 * Pairs an owned message with a messenger and sends the one through the other. A subclass that
 * adds fields passes its own copy to Invoke, which leaves the stored message as it was.
 */
#include "BInvoker.h"

#include "BHandler.h"
#include "BLooper.h"

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : fMessage(message) {
    // A failure leaves the messenger unset, so a later Invoke returns B_BAD_PORT_ID.
    SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target) : fMessage(message), fMessenger(target) {}

BInvoker::~BInvoker() = default;

status_t BInvoker::SetMessage(BMessage* message) {
    // Pointers obtained earlier from Message() are invalid after this.
    fMessage.reset(message);
    return B_OK;
}

BMessage* BInvoker::Message() const { return fMessage.get(); }
// Zero also stands for no message.
uint32 BInvoker::Command() const { return fMessage != nullptr ? fMessage->what : 0; }

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper) {
    if (handler == nullptr && looper == nullptr) {
        fMessenger = BMessenger();
        return B_OK;
    }
    status_t result = B_OK;
    BMessenger messenger(handler, looper, &result);
    // On failure the previous target stays in force; two nulls, above, clear it.
    if (result != B_OK) return result;
    fMessenger = messenger;
    return B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger) {
    fMessenger = messenger;
    return B_OK;
}

bool BInvoker::IsTargetLocal() const { return fMessenger.IsTargetLocal(); }

BHandler* BInvoker::Target(BLooper** looper) const {
    BLooper* ignored = nullptr;
    return fMessenger.Target(looper != nullptr ? looper : &ignored);
}

BMessenger BInvoker::Messenger() const { return fMessenger; }

status_t BInvoker::Invoke(BMessage* message) {
    if (message == nullptr) message = fMessage.get();
    if (message == nullptr) return B_BAD_VALUE;
    if (!fMessenger.IsValid()) return B_BAD_PORT_ID;
    return fMessenger.SendMessage(message);
}
