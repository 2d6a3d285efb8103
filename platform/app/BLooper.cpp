#include "BLooper.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "BMessageReplySlot.h"
#include "BMessenger.h"
#include "InterruptibleWait.h"

namespace {

struct QueuedMessage {
    std::unique_ptr<BMessage> message;
    // The target; with preferred set, the preferred handler at the time of handling.
    BHandler* handler = nullptr;
    bool preferred = false;
    // The end-of-loop mark that Quit posts from another thread.
    bool quit = false;
};

}  // namespace

// The part of a looper that outlives it for as long as a messenger or a waiting thread still
// holds it: the lock and the queue. Once the looper is deleted, gone is set and every wait on
// the lock fails.
struct BLooper::Core {
    int32 token = -1;

    std::mutex lockMutex;
    std::condition_variable lockReleased;
    thread_id owner = -1;
    int32 count = 0;
    bool gone = false;

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<QueuedMessage> queue;
    // Cleared when Quit begins; posts fail from then on.
    bool accepting = true;
    thread_id thread = -1;
    // The application is a valid target only while it runs; other loopers from construction.
    bool validBeforeRun = true;
    // Run on the posting thread for every B_QUIT_REQUESTED queued (the application's, if set).
    std::function<void()> quitRequestHook;
};

struct BLooper::Internals {
    std::shared_ptr<Core> core;
    int32 priority = B_NORMAL_PRIORITY;
    // Guarded by the looper's lock.
    std::vector<BHandler*> handlers;
    BHandler* preferred = nullptr;
    BMessage* current = nullptr;
    // Set by Quit in the looper's own thread: the loop ends after the current message.
    bool quitInLoop = false;
    // BApplication outlives its loop and has work to do when it ends.
    bool deleteOnQuit = true;
    std::function<void()> loopEnded;
};

// Every looper by token and by address, so that messengers and lock attempts reach a looper
// only while it exists.
struct BLooper::Registry {
    std::mutex mutex;
    std::map<int32, std::pair<BLooper*, std::shared_ptr<Core>>> byToken;
    std::map<const BLooper*, int32> byLooper;
    std::map<thread_id, BLooper*> byThread;
    int32 nextToken = 1;
};

BLooper::Registry& BLooper::_Registry() {
    // Never destroyed: detached threads may still ask at exit.
    static Registry* registry = new Registry;
    return *registry;
}

BLooper::BLooper(const char* name, int32 priority) : BHandler(name), fInternals(new Internals) {
    fInternals->core = std::make_shared<Core>();
    fInternals->priority = priority;
    fLooper = this;
    Registry& registry = _Registry();
    std::lock_guard lock(registry.mutex);
    fInternals->core->token = registry.nextToken++;
    registry.byToken[fInternals->core->token] = {this, fInternals->core};
    registry.byLooper[this] = fInternals->core->token;
}

BLooper::~BLooper() {
    Core& core = *fInternals->core;
    {
        std::lock_guard lock(core.queueMutex);
        if (core.thread >= 0 && core.thread != find_thread(nullptr) && core.accepting)
            debugger("a running looper was deleted without Quit");
    }
    {
        Registry& registry = _Registry();
        std::lock_guard lock(registry.mutex);
        registry.byToken.erase(core.token);
        registry.byLooper.erase(this);
        auto thread = registry.byThread.find(core.thread);
        if (thread != registry.byThread.end() && thread->second == this)
            registry.byThread.erase(thread);
    }
    {
        std::lock_guard lock(core.lockMutex);
        core.gone = true;
        core.lockReleased.notify_all();
    }
    std::deque<QueuedMessage> dropped;
    {
        std::lock_guard lock(core.queueMutex);
        core.accepting = false;
        dropped.swap(core.queue);
    }
    // Destroying the dropped messages answers their waiting senders with B_NO_REPLY.
    dropped.clear();
    for (BHandler* handler : fInternals->handlers) {
        handler->fLooper = nullptr;
        if (handler->fNextHandler == this) handler->fNextHandler = nullptr;
    }
    fLooper = nullptr;
    delete fInternals;
}

thread_id BLooper::Run() {
    Core& core = *fInternals->core;
    std::unique_lock lock(core.queueMutex);
    if (core.thread >= 0) return B_ALREADY_RUNNING;
    if (!core.accepting) return B_BAD_PORT_ID;
    const char* name = Name()[0] != '\0' ? Name() : "looper";
    thread_id thread = spawn_thread(&BLooper::_LoopThread, name, fInternals->priority, this);
    if (thread < 0) return thread;
    core.thread = thread;
    lock.unlock();
    {
        Registry& registry = _Registry();
        std::lock_guard registryLock(registry.mutex);
        registry.byThread[thread] = this;
    }
    resume_thread(thread);
    return thread;
}

void BLooper::Quit() {
    thread_id thread = _EndLoop();
    if (thread == B_BAD_PORT_ID) {
        // Another Quit has ended the loop already, and that one deletes the looper: a quit
        // request handled ahead of its end mark, or a second thread that took the lock while the
        // first waited for the loop to end.
        if (_ThreadOf(*fInternals->core) != find_thread(nullptr)) _ReleaseLock();
        return;
    }
    if (thread >= 0 && thread == find_thread(nullptr)) return;
    // The loop needs the lock to finish the messages posted before the end mark.
    _ReleaseLock();
    if (thread >= 0) wait_for_thread(thread, nullptr);
    // Another thread may have taken the lock meanwhile (a worker writing into a window): the
    // looper goes once the lock is this thread's again, so nobody holds a deleted looper.
    _Lock(*fInternals->core, B_INFINITE_TIMEOUT);
    delete this;
}

bool BLooper::QuitRequested() { return true; }

void BLooper::DispatchMessage(BMessage* message, BHandler* handler) {
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        const bool quit = QuitRequested();
        if (message->IsSourceWaiting()) {
            BMessage reply(B_REPLY);
            reply.AddBool("result", quit);
            message->SendReply(&reply);
        }
        if (quit) Quit();
        return;
    }
    handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message) { BHandler::MessageReceived(message); }

status_t BLooper::PostMessage(uint32 command) {
    BMessage message(command);
    return PostMessage(&message, this);
}

status_t BLooper::PostMessage(BMessage* message) { return PostMessage(message, this); }

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo) {
    BMessage message(command);
    return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo) {
    if (message == nullptr) return B_BAD_VALUE;
    if (handler != nullptr && handler != this && handler->Looper() != this)
        return B_MISMATCHED_VALUES;
    auto copy = std::make_unique<BMessage>(*message);
    copy->fReplySlot = nullptr;
    if (replyTo != nullptr)
        copy->fReplySlot = std::make_shared<BMessageReplySlot>(BMessenger(replyTo));
    return _Post(*fInternals->core, std::move(copy), handler, handler == nullptr);
}

BMessage* BLooper::CurrentMessage() const { return fInternals->current; }

void BLooper::AddHandler(BHandler* handler) {
    if (handler == nullptr || handler == this || handler->Looper() != nullptr) return;
    fInternals->handlers.push_back(handler);
    handler->fLooper = this;
    if (handler->fNextHandler == nullptr) handler->fNextHandler = this;
}

bool BLooper::RemoveHandler(BHandler* handler) {
    auto& handlers = fInternals->handlers;
    auto found = std::find(handlers.begin(), handlers.end(), handler);
    if (found == handlers.end()) return false;
    handlers.erase(found);
    handler->fLooper = nullptr;
    if (handler->fNextHandler == this) handler->fNextHandler = nullptr;
    if (fInternals->preferred == handler) fInternals->preferred = nullptr;
    return true;
}

int32 BLooper::CountHandlers() const { return int32(fInternals->handlers.size()) + 1; }

BHandler* BLooper::HandlerAt(int32 index) const {
    if (index == 0) return const_cast<BLooper*>(this);
    if (index < 0 || size_t(index) > fInternals->handlers.size()) return nullptr;
    return fInternals->handlers[size_t(index) - 1];
}

BHandler* BLooper::PreferredHandler() const { return fInternals->preferred; }

void BLooper::SetPreferredHandler(BHandler* handler) {
    if (handler != nullptr && handler != this && handler->Looper() != this) return;
    fInternals->preferred = handler;
}

bool BLooper::Lock() { return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK; }

status_t BLooper::LockWithTimeout(bigtime_t timeout) {
    // Found through the registry, not through this object, which may be gone.
    std::shared_ptr<Core> core = _CoreOf(this);
    if (core == nullptr) return B_BAD_VALUE;
    return _Lock(*core, timeout);
}

void BLooper::Unlock() {
    Core& core = *fInternals->core;
    const thread_id self = find_thread(nullptr);
    std::lock_guard lock(core.lockMutex);
    if (core.owner != self || core.count == 0) return;
    if (--core.count == 0) {
        core.owner = -1;
        core.lockReleased.notify_all();
    }
}

bool BLooper::IsLocked() const {
    Core& core = *fInternals->core;
    const thread_id self = find_thread(nullptr);
    std::lock_guard lock(core.lockMutex);
    return core.owner == self;
}

thread_id BLooper::LockingThread() const {
    Core& core = *fInternals->core;
    std::lock_guard lock(core.lockMutex);
    return core.owner;
}

int32 BLooper::CountLocks() const {
    Core& core = *fInternals->core;
    std::lock_guard lock(core.lockMutex);
    return core.count;
}

thread_id BLooper::Thread() const { return _ThreadOf(*fInternals->core); }

BLooper* BLooper::LooperForThread(thread_id thread) {
    Registry& registry = _Registry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.byThread.find(thread);
    return found != registry.byThread.end() ? found->second : nullptr;
}

int32 BLooper::_LoopThread(void* looper) {
    static_cast<BLooper*>(looper)->_Loop();
    return B_OK;
}

// Runs in the looper's thread: takes one message at a time, in posting order, and dispatches it
// with the lock held.
void BLooper::_Loop() {
    Core& core = *fInternals->core;
    for (;;) {
        QueuedMessage entry;
        {
            InterruptibleWait wait(core.queueMutex, core.queueChanged);
            std::unique_lock lock(core.queueMutex);
            wait.Wait(lock, B_INFINITE_TIMEOUT, [&core] { return !core.queue.empty(); });
            entry = std::move(core.queue.front());
            core.queue.pop_front();
        }
        if (entry.quit) break;
        Lock();
        // Releases the lock if a kill unwinds the thread out of the dispatch.
        struct HeldLock {
            BLooper* looper;
            ~HeldLock() {
                if (looper != nullptr) looper->_ReleaseLock();
            }
        } held{this};
        BHandler* handler = entry.handler;
        if (entry.preferred) {
            handler = fInternals->preferred != nullptr ? fInternals->preferred : this;
        } else if (handler != this) {
            const auto& handlers = fInternals->handlers;
            if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
                handler = nullptr;
        }
        if (handler != nullptr) {
            fInternals->current = entry.message.get();
            DispatchMessage(entry.message.get(), handler);
            fInternals->current = nullptr;
        }
        // A message dropped unanswered answers a waiting sender with B_NO_REPLY here.
        entry.message.reset();
        held.looper = nullptr;
        if (fInternals->quitInLoop) break;
        Unlock();
    }

    std::deque<QueuedMessage> dropped;
    {
        std::lock_guard lock(core.queueMutex);
        core.accepting = false;
        dropped.swap(core.queue);
    }
    dropped.clear();
    if (fInternals->quitInLoop && fInternals->deleteOnQuit) {
        delete this;
        return;
    }
    _ReleaseLock();
    if (fInternals->loopEnded) fInternals->loopEnded();
}

std::shared_ptr<BLooper::Core> BLooper::_CoreOf(const BLooper* looper) {
    Registry& registry = _Registry();
    std::lock_guard lock(registry.mutex);
    auto token = registry.byLooper.find(looper);
    if (token == registry.byLooper.end()) return nullptr;
    return registry.byToken[token->second].second;
}

std::shared_ptr<BLooper::Core> BLooper::_CoreOf(int32 token, BLooper** looper) {
    Registry& registry = _Registry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.byToken.find(token);
    if (looper != nullptr)
        *looper = found != registry.byToken.end() ? found->second.first : nullptr;
    return found != registry.byToken.end() ? found->second.second : nullptr;
}

status_t BLooper::_Lock(Core& core, bigtime_t timeout) {
    const thread_id self = find_thread(nullptr);
    InterruptibleWait wait(core.lockMutex, core.lockReleased);
    std::unique_lock lock(core.lockMutex);
    if (core.gone) return B_BAD_VALUE;
    if (core.owner == self) {
        core.count++;
        return B_OK;
    }
    const bool free = wait.Wait(lock, timeout, [&core] { return core.gone || core.owner == -1; });
    if (core.gone) return B_BAD_VALUE;
    if (!free) return B_TIMED_OUT;
    core.owner = self;
    core.count = 1;
    return B_OK;
}

status_t BLooper::_Post(Core& core, std::unique_ptr<BMessage> message, BHandler* handler,
                        bool preferred) {
    std::function<void()> hook;
    {
        std::lock_guard lock(core.queueMutex);
        if (!core.accepting) return B_BAD_PORT_ID;
        if (message->what == B_QUIT_REQUESTED) hook = core.quitRequestHook;
        core.queue.push_back(QueuedMessage{std::move(message), handler, preferred, false});
        core.queueChanged.notify_one();
    }
    // Outside the queue's mutex, which is a leaf.
    if (hook) hook();
    return B_OK;
}

bool BLooper::_IsValidTarget(Core& core) {
    std::lock_guard lock(core.queueMutex);
    return core.accepting && (core.validBeforeRun || core.thread >= 0);
}

thread_id BLooper::_ThreadOf(Core& core) {
    std::lock_guard lock(core.queueMutex);
    return core.thread;
}

int32 BLooper::_Token() const { return fInternals->core->token; }

void BLooper::_BecomeApplication(bool accepting, std::function<void()> loopEnded) {
    {
        std::lock_guard lock(fInternals->core->queueMutex);
        fInternals->core->validBeforeRun = false;
        fInternals->core->accepting = accepting;
    }
    fInternals->deleteOnQuit = false;
    fInternals->loopEnded = std::move(loopEnded);
}

void BLooper::_SetQuitRequestHook(std::function<void()> hook) {
    std::lock_guard lock(fInternals->core->queueMutex);
    fInternals->core->quitRequestHook = std::move(hook);
}

status_t BLooper::_PostFirst(std::unique_ptr<BMessage> message) {
    Core& core = *fInternals->core;
    std::lock_guard lock(core.queueMutex);
    if (!core.accepting) return B_BAD_PORT_ID;
    core.queue.push_front(QueuedMessage{std::move(message), this, false, false});
    core.queueChanged.notify_one();
    return B_OK;
}

thread_id BLooper::_EndLoop() {
    Core& core = *fInternals->core;
    const thread_id self = find_thread(nullptr);
    std::lock_guard lock(core.queueMutex);
    if (!core.accepting) return B_BAD_PORT_ID;
    core.accepting = false;
    if (core.thread >= 0 && core.thread == self) {
        fInternals->quitInLoop = true;
    } else if (core.thread >= 0) {
        core.queue.push_back(QueuedMessage{nullptr, nullptr, false, true});
        core.queueChanged.notify_one();
    }
    return core.thread;
}

// Gives up every hold the calling thread has on the lock.
void BLooper::_ReleaseLock() {
    Core& core = *fInternals->core;
    const thread_id self = find_thread(nullptr);
    std::lock_guard lock(core.lockMutex);
    if (core.owner != self) return;
    core.owner = -1;
    core.count = 0;
    core.lockReleased.notify_all();
}
