// The process entry: creates the application, runs it until it quits and returns. SIGINT and
// SIGTERM ask the application to quit, as its "Quit" items do.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "BApplication.h"
#include "OS.h"

namespace {

constexpr char kSignature[] = "application/x-ZVK.Quillbeam-Client";

std::atomic<bool> sDone = false;

// Runs in its own thread: turns the blocked signals into quit requests, so no signal handler
// ever touches a lock. Ends on the first signal after sDone is set.
int32 watch_signals(void* data) {
    const sigset_t* signals = static_cast<const sigset_t*>(data);
    for (;;) {
        int signal = 0;
        if (sigwait(signals, &signal) != 0 || sDone) return B_OK;
        be_app_messenger.SendMessage(B_QUIT_REQUESTED);
    }
}

}  // namespace

int main() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before any thread exists, so that every thread inherits the mask.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    BApplication app(kSignature);
    thread_id watcher = spawn_thread(watch_signals, "signals", B_NORMAL_PRIORITY, &signals);
    if (watcher >= 0) resume_thread(watcher);
    app.Run();

    if (watcher >= 0) {
        sDone = true;
        kill(getpid(), SIGTERM);
        wait_for_thread(watcher, nullptr);
    }
    return 0;
}
