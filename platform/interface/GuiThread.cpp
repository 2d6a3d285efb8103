#include "GuiThread.h"

#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Accessibility.h"
#include "ApplicationStyle.h"
#include "BFont.h"
#include "OS.h"
#include "PointerState.h"
#include "QtApplicationStart.h"
#include "QtConvert.h"
#include "ToolkitArguments.h"
#include "WindowKeys.h"

namespace {

struct Task {
    const std::function<void()>* borrowed = nullptr;  // a Call's function, on its caller's stack
    std::function<void()> owned;                      // a Post's function
    std::condition_variable* finished = nullptr;      // the Call's waiter, null for a Post
    bool done = false;
};

// The queue of tasks for the GUI thread. Every hand-over passes through fMutex, so each one is
// ordered for ThreadSanitizer; the eventfd only wakes the GUI thread.
struct Bridge {
    std::mutex mutex;
    std::deque<Task*> queue;
    bool wakePending = false;
    bool stopRequested = false;
    int eventFd = -1;

    std::once_flag started;
    std::atomic<bool> isStarted{false};
    std::thread::id guiThread;  // written once before isStarted is set
    int helpers = 0;            // start-up threads (fonts, session bus) still running
    std::condition_variable helpersChanged;
    std::condition_variable startedChanged;  // isStarted, set with mutex held

    // GUI thread only: the accessibility root held back until a window has been shown.
    QPointer<QObject> heldRoot;
    bool rootHeld = false;
    bool windowShown = false;
    std::vector<std::function<void()>> afterFirstWindow;  // the GUI thread's, like windowShown

    void Wake() {  // with mutex held
        if (wakePending || !isStarted.load(std::memory_order_acquire)) return;
        wakePending = true;
        uint64_t one = 1;
        ssize_t written = write(eventFd, &one, sizeof(one));
        (void)written;  // the counter cannot overflow: the GUI thread reads it to zero each wake
    }

    // Runs on the GUI thread: every task queued so far and any queued meanwhile.
    void Drain() {
        uint64_t count;
        ssize_t got = read(eventFd, &count, sizeof(count));
        (void)got;  // EAGAIN when a nested drain emptied it already
        std::unique_lock lock(mutex);
        wakePending = false;
        while (!queue.empty()) {
            Task* task = queue.front();
            queue.pop_front();
            lock.unlock();
            if (task->borrowed != nullptr)
                (*task->borrowed)();
            else
                task->owned();
            lock.lock();
            if (task->finished != nullptr) {
                task->done = true;
                task->finished->notify_one();  // under the lock: the waiter's task outlives this
            } else {
                delete task;
            }
        }
    }
};

Bridge& TheBridge() {
    static Bridge* bridge = new Bridge;  // lives to the end of the process, like the GUI itself
    return *bridge;
}

// Hands the held root to Qt's accessibility bridge, from the next turn of the loop, so that the
// window shown first is on screen before the bridge connects to the session bus.
void HandOverRoot() {
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        Bridge& bridge = TheBridge();
        QAccessible::installRootObjectHandler(nullptr);
        QAccessible::setRootObject(bridge.heldRoot);
    });
}

// Qt's exec hands the accessibility bridge its root first thing, and the bridge then connects
// to the session bus on the GUI thread (10 ms and more), before the loop runs any task. Until the
// first window is shown the root waits here.
void HoldRoot(QObject* root) {
    Bridge& bridge = TheBridge();
    bridge.heldRoot = root;
    if (!bridge.rootHeld && bridge.windowShown) HandOverRoot();
    bridge.rootHeld = true;
}

// The start-up threads use Qt's font database and session bus, which the process's exit tears
// down; a loop that ends before they do (a quick quit, a test run that only lists its tests)
// waits for them, so that exit never pulls those from under them.
void WaitForHelpers(std::unique_lock<std::mutex>& lock) {
    Bridge& bridge = TheBridge();
    bridge.helpersChanged.wait(lock, [&bridge] { return bridge.helpers == 0; });
}

// QApplication keeps references to these for its whole life.
std::vector<std::string> sWords;
std::vector<char*> sArgv;
int sArgc = 0;

// The program's name and the toolkit's options, as the Qt application wants them.
void MakeArguments() {
    sWords = ToolkitArguments::Words();
    for (std::string& word : sWords) sArgv.push_back(word.data());
    sArgv.push_back(nullptr);
    sArgc = int(sWords.size());
}

}  // namespace

namespace {

// glibc's default before it adjusts it.
constexpr int kTrimThreshold = 128 * 1024;

}  // namespace

void GuiThread::Start() {
    Bridge& bridge = TheBridge();
    std::call_once(bridge.started, [&bridge] {
        // A fixed threshold: the allocator's own rises with the largest block freed (a reply of
        // megabytes) and then keeps that much free memory at the top of every thread's heap.
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        // Without fast bins a freed row joins its free neighbours at once: rows of a hundred
        // thousand that a worker's heap made would otherwise end at its top, which trimming
        // leaves alone in every heap but the main thread's.
        mallopt(M_MXFAST, 0);
        // Reading the installed fonts takes fontconfig some 10 ms, and a window with text waits
        // for it. A thread of its own reads them from the start: fontconfig's configuration and
        // caches while Qt connects to the display, then, once the Qt application exists, Qt's
        // font database (thread-safe), which a widget that needs a font meanwhile waits for.
        // The Qt application, as it begins to go, waits for the thread while the database lives.
        bridge.helpers = 2;
        std::thread([&bridge] {
            FcInit();
            std::unique_lock lock(bridge.mutex);
            bridge.startedChanged.wait(
                lock, [&bridge] { return bridge.isStarted.load(std::memory_order_relaxed); });
            lock.unlock();
            QFontDatabase::hasFamily(QString::fromUtf8(kSystemFontFamily));
            lock.lock();
            bridge.helpers--;
            bridge.helpersChanged.notify_all();
        }).detach();
        // Our menu bars are drawn in their windows. Without this, making the first one asks
        // the session bus for a global menu service.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        if (QCoreApplication::instance() == nullptr) {
            MakeArguments();
            CreateQtApplication(sArgc, sArgv.data());
        }
        QApplication::setStyle(new ApplicationStyle);
        QApplication::setQuitOnLastWindowClosed(false);
        // The first accessibility query of a widget (a text set, a window shown) makes Qt's
        // accessibility bridge connect to the session bus, on the GUI thread, and that takes
        // 10 ms and more. A thread of its own connects
        // now, while the first window is built, and the bridge finds the connection made.
        std::thread([&bridge] {
            QDBusConnection::sessionBus();
            std::lock_guard lock(bridge.mutex);
            bridge.helpers--;
            bridge.helpersChanged.notify_all();
        }).detach();
        QAccessible::installRootObjectHandler(&HoldRoot);
        bridge.eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (bridge.eventFd < 0) debugger("GuiThread: eventfd failed");
        auto* notifier = new QSocketNotifier(bridge.eventFd, QSocketNotifier::Read,
                                             QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [&bridge] { bridge.Drain(); });
        bridge.guiThread = std::this_thread::get_id();
        std::lock_guard lock(bridge.mutex);
        bridge.isStarted.store(true, std::memory_order_release);
        bridge.startedChanged.notify_all();
        // Both check that they run on the GUI thread, which holds only from here on.
        InstallSystemFont();
        qAddPostRoutine([] {
            Bridge& bridge = TheBridge();
            std::unique_lock lock(bridge.mutex);
            bridge.helpersChanged.wait(lock, [&bridge] { return bridge.helpers == 0; });
        });
        PointerState::Install();
        WindowKeys::Install();
        Accessibility::Install();
        if (!bridge.queue.empty()) bridge.Wake();
    });
}

bool GuiThread::IsStarted() { return TheBridge().isStarted.load(std::memory_order_acquire); }

bool GuiThread::IsCurrent() {
    Bridge& bridge = TheBridge();
    return bridge.isStarted.load(std::memory_order_acquire) &&
           bridge.guiThread == std::this_thread::get_id();
}

void GuiThread::Loop() {
    QB_ASSERT_GUI_THREAD("GuiThread::Loop");
    Bridge& bridge = TheBridge();
    {
        std::unique_lock lock(bridge.mutex);
        if (bridge.stopRequested) {
            bridge.stopRequested = false;
            WaitForHelpers(lock);
            return;
        }
    }
    QApplication::exec();
    std::unique_lock lock(bridge.mutex);
    bridge.stopRequested = false;
    WaitForHelpers(lock);
}

void GuiThread::StopLoop() {
    {
        std::lock_guard lock(TheBridge().mutex);
        TheBridge().stopRequested = true;
    }
    Post([] { QCoreApplication::exit(0); });
}

void GuiThread::WindowShown() {
    QB_ASSERT_GUI_THREAD("GuiThread::WindowShown");
    Bridge& bridge = TheBridge();
    if (bridge.windowShown) return;
    bridge.windowShown = true;
    if (bridge.rootHeld) HandOverRoot();
    for (std::function<void()>& task : bridge.afterFirstWindow)
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
    bridge.afterFirstWindow.clear();
}

void GuiThread::AfterFirstWindow(std::function<void()> task) {
    Post([task = std::move(task)]() mutable {
        Bridge& bridge = TheBridge();
        if (bridge.windowShown)
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
        else
            bridge.afterFirstWindow.push_back(std::move(task));
    });
}

void GuiThread::Post(std::function<void()> function) {
    Bridge& bridge = TheBridge();
    auto* task = new Task;
    task->owned = std::move(function);
    std::lock_guard lock(bridge.mutex);
    bridge.queue.push_back(task);
    bridge.Wake();
}

void GuiThread::_Run(const std::function<void()>& function) {
    Bridge& bridge = TheBridge();
    std::condition_variable finished;
    Task task;
    task.borrowed = &function;
    task.finished = &finished;
    std::unique_lock lock(bridge.mutex);
    bridge.queue.push_back(&task);
    bridge.Wake();
    finished.wait(lock, [&task] { return task.done; });
}

#if defined(__SANITIZE_THREAD__)
// Qt is not instrumented, and Qt 6.4 paints large fills and converts large images on its own
// thread pool, which hands memory between its threads through synchronisation ThreadSanitizer
// cannot see. Allocations and copies made inside such libraries are left out of the reports;
// every access our own code makes stays checked, and our hand-overs go through our mutexes.
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
#endif

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps what it read to the end of the process (Qt never calls FcFini), and what a
// thread of its had cached goes with that thread; neither is ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

void GuiThread::AssertCurrent(const char* what) {
    if (IsCurrent()) return;
    char message[256];
    snprintf(message, sizeof(message), "%s: Qt widgets are touched off the GUI thread", what);
    debugger(message);
}

void GuiThread::ReleaseFreedMemory() {
    malloc_trim(0);
    Post([] { malloc_trim(0); });
}
