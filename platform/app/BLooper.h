// A message loop with a thread of its own. Messages are handled one at a time, in the order they
// were posted, by DispatchMessage in the looper's thread, which holds the looper's lock while
// it handles each one. The lock is recursive: a thread that holds it may take it again.
// PostMessage may be called from any thread and returns at once; the queue has no bound, so
// posting never waits for the looper (the GUI thread relies on this).
//
// Life cycle: a new looper is unlocked and has no thread; messages posted to it wait in its
// queue until Run starts the thread. It ends through Quit, which deletes it (a looper that was
// never run may also be deleted directly). From the moment Quit is called, posting to it fails
// with B_BAD_PORT_ID, messengers to it are invalid, and messages still queued are dropped
// (a sender waiting for a reply gets B_NO_REPLY). Lock and LockWithTimeout on a looper that has
// been deleted fail instead of touching it, as long as its address has not been reused; a
// BMessenger is the handle that stays safe.
#pragma once

#include <functional>
#include <memory>

#include "BHandler.h"
#include "BMessage.h"
#include "OS.h"
#include "SupportDefs.h"

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY);
    ~BLooper() override;

    // Starts the looper's thread, named after the looper, and returns its id
    // (B_ALREADY_RUNNING when it runs already).
    virtual thread_id Run();
    // Called with the looper locked. From the looper's own thread: the loop ends after the
    // current message and the looper is deleted. From another thread: the messages posted
    // before the call are still handled, then the thread ends; Quit releases the caller's lock,
    // joins the thread and deletes the looper before it returns. Once one Quit has ended the
    // loop, a later one (a quit request queued ahead of the end) changes nothing but releasing
    // another thread's lock: the first deletes the looper.
    virtual void Quit();
    // The answer to B_QUIT_REQUESTED; true by default.
    virtual bool QuitRequested();
    // Runs in the looper's thread with the lock held. B_QUIT_REQUESTED for the looper itself
    // asks QuitRequested and quits on true (a waiting sender gets B_REPLY with the bool
    // "result"); anything else goes to the handler's MessageReceived.
    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    void MessageReceived(BMessage* message) override;

    // Each posts a copy (the caller keeps its message). The forms without a handler target the
    // looper itself; with a handler argument, nullptr means the preferred handler at the time
    // of handling (the looper itself when there is none). A message whose handler has left the
    // looper by then is dropped. B_MISMATCHED_VALUES when the handler belongs to another looper,
    // B_BAD_PORT_ID once the looper quits. A reply to the message is posted to replyTo.
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);
    status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
    status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

    // The message being handled: valid inside DispatchMessage, for the thread holding the lock.
    BMessage* CurrentMessage() const;

    // Called with the looper locked. The looper itself is handler 0.
    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;
    BHandler* PreferredHandler() const;
    void SetPreferredHandler(BHandler* handler);

    // Lock waits for ever and returns false only when the looper is gone. LockWithTimeout
    // returns B_OK, B_TIMED_OUT after timeout microseconds, or B_BAD_VALUE when the looper is
    // gone. A killed thread ends in either wait, holding no new lock.
    bool Lock();
    void Unlock();
    status_t LockWithTimeout(bigtime_t timeout);
    // Whether the calling thread holds the lock.
    bool IsLocked() const;
    thread_id LockingThread() const;
    int32 CountLocks() const;

    thread_id Thread() const;
    static BLooper* LooperForThread(thread_id thread);

private:
    friend class BApplication;
    friend class BMessenger;

    struct Core;
    struct Internals;
    struct Registry;
    Internals* fInternals;

    static Registry& _Registry();

    static int32 _LoopThread(void* looper);
    void _Loop();
    static std::shared_ptr<Core> _CoreOf(const BLooper* looper);
    static std::shared_ptr<Core> _CoreOf(int32 token, BLooper** looper = nullptr);
    static status_t _Lock(Core& core, bigtime_t timeout);
    static status_t _Post(Core& core, std::unique_ptr<BMessage> message, BHandler* handler,
                          bool preferred);
    static bool _IsValidTarget(Core& core);
    static thread_id _ThreadOf(Core& core);
    int32 _Token() const;
    void _ReleaseLock();

    // For BApplication: the looper becomes a target only while it runs (and never when
    // accepting is false), is not deleted when its loop ends, and loopEnded runs in its thread
    // once the loop has ended and the lock is released.
    void _BecomeApplication(bool accepting, std::function<void()> loopEnded);
    // Runs hook on the posting thread, just after each B_QUIT_REQUESTED is queued.
    void _SetQuitRequestHook(std::function<void()> hook);
    // Queues the message ahead of all others; B_BAD_PORT_ID once quitting.
    status_t _PostFirst(std::unique_ptr<BMessage> message);
    // Stops taking messages and ends the loop: in the looper's thread after the current
    // message, otherwise after the messages posted so far. Returns the looper's thread, or -1
    // when it never ran; B_BAD_PORT_ID when the loop was ended already.
    thread_id _EndLoop();
};
