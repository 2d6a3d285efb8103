// The GUI-thread work for one window's widgets, held back until something needs the widgets:
// the window's first Show, a measure that reads them, or a caller that asks for one
// (BWindow::_Widget, BView::_Widget). A window that is never shown then costs the GUI thread
// nothing, and one shown later makes its widgets in one task, in the order the work was
// queued. Views made apart from a window have a queue of their own until they join a window's
// tree (Join); from then on their queue forwards to the window's.
//
// Once released, a queue hands each task straight to GuiThread::Post, under its mutex, so the
// tasks of one queue keep their order whatever thread releases it. That mutex is taken before
// the GUI queue's and before nothing else (Join holds two queues' at once, which no other code
// does); no task runs while it is held.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "GuiThread.h"

class WidgetQueue : public std::enable_shared_from_this<WidgetQueue> {
public:
    WidgetQueue() = default;
    // Frees the storage of objects whose making never ran; the tasks held are dropped unrun.
    ~WidgetQueue();
    WidgetQueue(const WidgetQueue&) = delete;
    WidgetQueue& operator=(const WidgetQueue&) = delete;

    // As GuiThread::Post, held while the queue is.
    void Post(std::function<void()> task);
    // As GuiThread::Create, held while the queue is.
    template <typename T, typename Setup, typename... Arguments>
    T* Create(Setup setup, Arguments... arguments);
    // Runs function on the GUI thread, as GuiThread::Call, once what is held is made: a held
    // queue is released first. A discarded queue made nothing, and function does not run.
    template <typename Function>
    void CallIfMade(Function&& function);

    // Hands everything held to the GUI thread: on the GUI thread it runs at once (also when
    // another thread released it and its task has not run yet), from any other thread it is
    // queued as one task. Later tasks go straight on.
    void Release();
    bool IsReleased() const;
    // The widgets are going before they were ever made (their window or view tree is being
    // deleted): what is held is dropped, and so is everything queued from now on. Does nothing
    // to a released queue.
    void Discard();

    // The queue the tasks of queue end up in: the window's, once queue has joined it.
    static std::shared_ptr<WidgetQueue> Root(std::shared_ptr<WidgetQueue> queue);
    // A view tree joins a window's (or another tree's): from's tasks follow into's, from then
    // on. Both must be roots, held, and from never joined before.
    static void Join(const std::shared_ptr<WidgetQueue>& into,
                     const std::shared_ptr<WidgetQueue>& from);

private:
    void _Hold(std::function<void()> task, void* storage);

    // What a release from another thread handed to the GUI thread as one task. The GUI thread
    // runs it once: as that task, or earlier when it asks for the widgets itself (a Call queued
    // ahead of the task), since nothing of the queue waits in the GUI queue before it.
    struct Batch {
        std::vector<std::function<void()>> tasks;
        bool ran = false;  // the GUI thread's

        void Run();
    };

    mutable std::mutex fMutex;
    std::shared_ptr<Batch> fBatch;
    bool fReleased = false;
    bool fDiscarded = false;
    std::shared_ptr<WidgetQueue> fForward;
    std::vector<std::function<void()>> fHeld;
    std::vector<void*> fUnmade;  // storage of objects whose making is among fHeld
};

template <typename T, typename Setup, typename... Arguments>
T* WidgetQueue::Create(Setup setup, Arguments... arguments) {
    void* storage = ::operator new(sizeof(T));
    _Hold(
        [storage, setup = std::move(setup),
         arguments = std::make_tuple(std::move(arguments)...)]() mutable {
            T* object = std::apply(
                [storage](auto&&... values) { return ::new (storage) T(std::move(values)...); },
                std::move(arguments));
            setup(object);
        },
        storage);
    return static_cast<T*>(storage);
}

template <typename Function>
void WidgetQueue::CallIfMade(Function&& function) {
    std::shared_ptr<WidgetQueue> root = Root(shared_from_this());
    {
        std::lock_guard lock(root->fMutex);
        if (root->fDiscarded) return;
    }
    root->Release();
    GuiThread::Call(std::forward<Function>(function));
}
