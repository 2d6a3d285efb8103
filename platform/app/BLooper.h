// A message loop with a thread of its own. Messages are handled one at a time, in the order they
// were posted, by DispatchMessage in the looper's thread, which holds the looper's lock while
// it handles each one. The lock is recursive: a thread that holds it may take it again.
// PostMessage may be called from any thread and returns at once.
#pragma once

#include "BHandler.h"
#include "BMessage.h"
#include "OS.h"
#include "SupportDefs.h"

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY);
    ~BLooper() override;

    // Starts the looper's thread and returns its id. Until Run, posted messages wait in the queue.
    virtual thread_id Run();
    // Called with the looper locked, from any thread: stops the loop after the current message,
    // joins the thread (unless called from it) and deletes the looper.
    virtual void Quit();
    virtual bool QuitRequested();
    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    void MessageReceived(BMessage* message) override;

    status_t PostMessage(uint32 command);
    // Posts a copy of the message; the caller keeps the original.
    status_t PostMessage(BMessage* message);
    status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
    status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

    // The message being handled, valid inside DispatchMessage in the looper's thread.
    BMessage* CurrentMessage() const;

    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;
    BHandler* PreferredHandler() const;
    void SetPreferredHandler(BHandler* handler);

    bool Lock();
    void Unlock();
    status_t LockWithTimeout(bigtime_t timeout);
    bool IsLocked() const;
    thread_id LockingThread() const;
    int32 CountLocks() const;

    thread_id Thread() const;
    static BLooper* LooperForThread(thread_id thread);

private:
    struct Internals;
    Internals* fInternals;
};
