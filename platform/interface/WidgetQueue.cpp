/*
 * Keeps tasks in order while they pass through one of three states: held in a list, released to
 * the GUI thread, or forwarded to a joined queue. Posting, releasing and asking for the state each
 * look at fForward first, because a joined queue's own flags no longer count. Each follows the
 * link only after unlocking, so these paths lock one queue at a time.
 */
#include "WidgetQueue.h"

WidgetQueue::~WidgetQueue() {
    fHeld.clear();
    // No constructor ran in this storage, so it is freed raw, without a destructor call.
    for (void* storage : fUnmade) ::operator delete(storage);
}

void WidgetQueue::Post(std::function<void()> task) { _Hold(std::move(task), nullptr); }

void WidgetQueue::_Hold(std::function<void()> task, void* storage) {
    std::shared_ptr<WidgetQueue> forward;
    {
        std::lock_guard lock(fMutex);
        if (fForward == nullptr) {
            if (fReleased) {
                GuiThread::Post(std::move(task));
                return;
            }
            // Recorded even after a discard, so the pointer Create returned keeps its memory until
            // the queue goes.
            if (storage != nullptr) fUnmade.push_back(storage);
            if (!fDiscarded) fHeld.push_back(std::move(task));
            return;
        }
        forward = fForward;
    }
    forward->_Hold(std::move(task), storage);
}

void WidgetQueue::Batch::Run() {
    QB_ASSERT_GUI_THREAD("WidgetQueue::Batch::Run");
    // Both the posted task and a direct Release may get here; the second finds ran set.
    if (ran) return;
    ran = true;
    std::vector<std::function<void()>> taken;
    taken.swap(tasks);
    for (const auto& task : taken) task();
}

void WidgetQueue::Release() {
    std::shared_ptr<WidgetQueue> forward;
    std::shared_ptr<Batch> batch;
    const bool onGuiThread = GuiThread::IsCurrent();
    {
        std::lock_guard lock(fMutex);
        forward = fForward;
        if (forward == nullptr) {
            if (fDiscarded) return;
            if (!fReleased) {
                fReleased = true;
                // The batch's tasks now construct these objects, so the destructor must not free
                // their storage.
                fUnmade.clear();
                fBatch = std::make_shared<Batch>();
                fBatch->tasks.swap(fHeld);
                // Under the lock, so that nothing posted after the release runs before it.
                if (!onGuiThread) GuiThread::Post([batch = fBatch] { batch->Run(); });
            }
            batch = fBatch;
        }
    }
    if (forward != nullptr) return forward->Release();
    // On the GUI thread nothing of this queue waits in the GUI queue ahead of the batch, so
    // running it now keeps the order; what is posted meanwhile goes to the GUI queue after it.
    if (onGuiThread) batch->Run();
}

bool WidgetQueue::IsReleased() const {
    std::shared_ptr<WidgetQueue> forward;
    {
        std::lock_guard lock(fMutex);
        if (fForward == nullptr) return fReleased;
        forward = fForward;
    }
    return forward->IsReleased();
}

void WidgetQueue::Discard() {
    std::shared_ptr<WidgetQueue> root = Root(shared_from_this());
    // Declared before the lock, so the dropped tasks and what they captured are destroyed after
    // the mutex is unlocked.
    std::vector<std::function<void()>> held;
    std::lock_guard lock(root->fMutex);
    if (root->fReleased) return;
    root->fDiscarded = true;
    held.swap(root->fHeld);
}

std::shared_ptr<WidgetQueue> WidgetQueue::Root(std::shared_ptr<WidgetQueue> queue) {
    while (queue != nullptr) {
        std::shared_ptr<WidgetQueue> forward;
        {
            std::lock_guard lock(queue->fMutex);
            forward = queue->fForward;
        }
        if (forward == nullptr) return queue;
        // The lock's scope has ended by now, as this assignment may delete the queue that owns the
        // mutex.
        queue = std::move(forward);
    }
    return queue;
}

void WidgetQueue::Join(const std::shared_ptr<WidgetQueue>& into,
                       const std::shared_ptr<WidgetQueue>& from) {
    std::scoped_lock lock(from->fMutex, into->fMutex);
    into->fHeld.insert(into->fHeld.end(), std::make_move_iterator(from->fHeld.begin()),
                       std::make_move_iterator(from->fHeld.end()));
    // The storage changes owner with its tasks; left in both lists, it would be freed twice.
    into->fUnmade.insert(into->fUnmade.end(), from->fUnmade.begin(), from->fUnmade.end());
    from->fHeld.clear();
    from->fUnmade.clear();
    from->fForward = into;
}
