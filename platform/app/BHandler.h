// An object that receives messages in a looper's thread. MessageReceived runs in the thread of
// the looper the handler belongs to; the default passes the message to the next handler, and
// at the end of the chain answers a waiting sender with B_MESSAGE_NOT_UNDERSTOOD. A handler is
// added to at most one looper; deleting it removes it from that looper (with the looper locked).
#pragma once

#include <atomic>
#include <string>

#include "SupportDefs.h"

class BLooper;
class BMessage;

class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();
    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    virtual void MessageReceived(BMessage* message);

    // Any thread may ask which looper the handler belongs to.
    BLooper* Looper() const;
    const char* Name() const;
    void SetName(const char* name);
    // Set, and read, with the looper locked. A handler added to a looper passes on to it.
    BHandler* NextHandler() const;
    void SetNextHandler(BHandler* handler);

    // Lock the handler's looper; false (B_BAD_VALUE) when the handler belongs to none.
    bool LockLooper();
    status_t LockLooperWithTimeout(bigtime_t timeout);
    void UnlockLooper();

private:
    friend class BLooper;
    std::string fName;
    std::atomic<BLooper*> fLooper = nullptr;
    BHandler* fNextHandler = nullptr;
};
