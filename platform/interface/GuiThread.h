// The bridge to the Qt GUI thread, the one thread on which widgets live. Call runs a function
// there and returns its result: directly on the GUI thread, otherwise by queueing it and
// blocking the caller until the GUI thread has run it. Post queues without waiting. Calls and
// posts from one thread run in the order they were made.
//
// The hand-over goes through our own mutex and condition variable (ThreadSanitizer sees every
// one); Qt only wakes the GUI thread, through an eventfd, to drain the queue. The GUI thread
// never waits for another thread, so a Call cannot deadlock as long as nothing run on the GUI
// thread takes a window lock: keep it so. Tasks queued before the GUI thread starts wait for it.
#pragma once

#include <functional>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "SupportDefs.h"

class GuiThread {
public:
    // Makes the calling thread the GUI thread and creates the Qt application there, once; later
    // calls do nothing. It also fixes the allocator's trim threshold, so that freed memory goes
    // back to the system (ReleaseFreedMemory). BApplication does it in the main thread; a test's
    // main does it itself.
    static void Start();
    static bool IsStarted();
    // Whether the calling thread is the GUI thread.
    static bool IsCurrent();

    // Runs Qt's event loop in the GUI thread until StopLoop; the loop may be run again later.
    static void Loop();
    // Any thread: makes Loop return.
    static void StopLoop();

    // Runs function on the GUI thread and returns what it returns.
    template <typename Function>
    static std::invoke_result_t<Function> Call(Function&& function);
    // Queues function to run on the GUI thread and returns at once.
    static void Post(std::function<void()> function);
    // Queues the making of a T (a widget, which only the GUI thread may make) from arguments,
    // followed by setup(object), and returns its address at once, so that a thread building a
    // window need not wait for each widget. The address may be handed on and dereferenced only
    // in tasks queued later, which the queue's order runs after the object is made; it is
    // deleted as usual, with delete or by its Qt parent.
    template <typename T, typename Setup, typename... Arguments>
    static T* Create(Setup setup, Arguments... arguments);

    // Any thread: gives the memory the allocator holds free back to the system, at once and
    // again once the GUI thread has run what this thread queued before, which frees the GUI
    // side of what was emptied (a list of a hundred thousand rows leaves megabytes behind).
    static void ReleaseFreedMemory();

    // GUI thread: a window has just been shown. The first one lets Qt's accessibility bridge
    // start, which Start holds back so that it does not delay the first window.
    static void WindowShown();
    // Any thread: runs task on the GUI thread once the first window has been shown, in a later
    // turn of the loop than its showing (at once, queued, when one has been), for work that
    // need not delay it.
    static void AfterFirstWindow(std::function<void()> task);

    // Aborts through debugger() when the calling thread is not the GUI thread. Compiled in when
    // QB_CHECK_THREADS is defined (debug and sanitizer builds); every widget access goes through
    // it, because Qt's release build does not check.
    static void AssertCurrent(const char* what);

private:
    static void _Run(const std::function<void()>& task);
};

#ifdef QB_CHECK_THREADS
#define QB_ASSERT_GUI_THREAD(what) GuiThread::AssertCurrent(what)
#else
#define QB_ASSERT_GUI_THREAD(what) ((void)0)
#endif

template <typename Function>
std::invoke_result_t<Function> GuiThread::Call(Function&& function) {
    using Result = std::invoke_result_t<Function>;
    if (IsCurrent()) return std::forward<Function>(function)();
    if constexpr (std::is_void_v<Result>) {
        _Run([&function] { function(); });
    } else {
        std::optional<Result> result;
        _Run([&function, &result] { result.emplace(function()); });
        return std::move(*result);
    }
}

template <typename T, typename Setup, typename... Arguments>
T* GuiThread::Create(Setup setup, Arguments... arguments) {
    void* storage = ::operator new(sizeof(T));
    Post([storage, setup = std::move(setup),
          arguments = std::make_tuple(std::move(arguments)...)]() mutable {
        T* object = std::apply(
            [storage](auto&&... values) { return ::new (storage) T(std::move(values)...); },
            std::move(arguments));
        setup(object);
    });
    return static_cast<T*>(storage);
}
