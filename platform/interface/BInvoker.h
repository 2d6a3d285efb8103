// Holds a message and a target and sends a copy of the message to the target on Invoke. Used
// by controls, menu items and lists from their window's thread; the invoker itself has no lock.
#pragma once

#include <memory>

#include "BMessage.h"
#include "BMessenger.h"

class BHandler;
class BLooper;

class BInvoker {
public:
    BInvoker();
    // Takes ownership of message (null for none).
    BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
    BInvoker(BMessage* message, BMessenger target);
    virtual ~BInvoker();
    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // Takes ownership of message and deletes the old one.
    virtual status_t SetMessage(BMessage* message);
    BMessage* Message() const;
    uint32 Command() const;

    // A handler in a looper (or a looper): B_BAD_HANDLER when the handler is in no looper yet.
    virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
    virtual status_t SetTarget(BMessenger messenger);
    bool IsTargetLocal() const;
    BHandler* Target(BLooper** looper = nullptr) const;
    BMessenger Messenger() const;

    // Sends a copy of message, or of the invoker's own message when message is null.
    // B_BAD_VALUE when there is no message, B_BAD_PORT_ID when the target is gone.
    virtual status_t Invoke(BMessage* message = nullptr);

private:
    std::unique_ptr<BMessage> fMessage;
    BMessenger fMessenger;
};
