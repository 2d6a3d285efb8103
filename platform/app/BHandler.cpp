/*
 * Ties a handler to its looper and to the next handler in its chain: BLooper sets fLooper, and an
 * unhandled message walks fNextHandler until an override takes it or the chain ends.
 */
#include "BHandler.h"

#include "BLooper.h"
#include "BMessage.h"

BHandler::BHandler(const char* name) : fName(name != nullptr ? name : "") {}

BHandler::~BHandler() {
    BLooper* looper = fLooper;
    // Takes this address off the looper's list, where _Loop looks up a queued message's target
    // before dispatching to it.
    if (looper != nullptr && static_cast<BHandler*>(looper) != this) looper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message) {
    if (fNextHandler != nullptr) {
        fNextHandler->MessageReceived(message);
        return;
    }
    if (message->IsSourceWaiting()) message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
}

BLooper* BHandler::Looper() const { return fLooper; }

const char* BHandler::Name() const { return fName.c_str(); }

void BHandler::SetName(const char* name) { fName = name != nullptr ? name : ""; }

BHandler* BHandler::NextHandler() const { return fNextHandler; }

void BHandler::SetNextHandler(BHandler* handler) {
    // A handler that was its own next would make MessageReceived recurse without end.
    if (handler != this) fNextHandler = handler;
}

bool BHandler::LockLooper() { return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK; }

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout) {
    BLooper* looper = fLooper;
    if (looper == nullptr) return B_BAD_VALUE;
    status_t status = looper->LockWithTimeout(timeout);
    if (status != B_OK) return status;
    // The handler may have moved to another looper while this thread waited.
    if (fLooper != looper) {
        // This hold is on the former looper, so a failed call leaves the caller with no new lock.
        looper->Unlock();
        return B_MISMATCHED_VALUES;
    }
    return B_OK;
}

void BHandler::UnlockLooper() {
    BLooper* looper = fLooper;
    if (looper != nullptr) looper->Unlock();
}
