#include "QuitSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "AppDefs.h"

namespace {

// The pipe from the handler to the watching thread. It is made once and never closed, so a
// handler that runs on another thread while an object goes never writes into a reused number.
int sPipe[2] = {-1, -1};
std::atomic<int> sRequests{0};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

void HandleQuitSignal(int number) {
    const int savedErrno = errno;
    if (sRequests.fetch_add(1) > 0) {
        // Asked again: end now, the way the signal would have without us. The signal is blocked
        // while its handler runs, so it takes effect as the handler returns.
        signal(number, SIG_DFL);
        raise(number);
    } else {
        const char byte = 1;
        ssize_t written = write(sPipe[1], &byte, 1);
        (void)written;
    }
    errno = savedErrno;
}

status_t OpenPipe() {
    if (sPipe[0] >= 0) return B_OK;
    if (pipe2(sPipe, O_CLOEXEC | O_NONBLOCK) != 0) return status_from_errno(errno);
    return B_OK;
}

// Empties the pipe of a byte that an earlier object's last signal left.
void DrainPipe() {
    char bytes[16];
    while (read(sPipe[0], bytes, sizeof(bytes)) > 0) {
    }
}

}  // namespace

QuitSignals::QuitSignals(const BMessenger& target) : fTarget(target) {
    if ((fStatus = OpenPipe()) != B_OK) return;
    DrainPipe();
    sRequests.store(0);
    fStopFd = eventfd(0, EFD_CLOEXEC);
    if (fStopFd < 0) {
        fStatus = status_from_errno(errno);
        return;
    }
    fWatcher = std::thread([this] { _Watch(); });
    for (size_t i = 0; i < std::size(kSignals); i++) {
        struct sigaction action = {};
        action.sa_handler = &HandleQuitSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(kSignals[i], nullptr, &fPrevious[i]) != 0) continue;
        if (fPrevious[i].sa_handler == SIG_IGN) continue;
        fInstalled[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
    fStatus = B_OK;
}

QuitSignals::~QuitSignals() {
    for (size_t i = 0; i < std::size(kSignals); i++)
        if (fInstalled[i]) sigaction(kSignals[i], &fPrevious[i], nullptr);
    if (fWatcher.joinable()) {
        uint64_t one = 1;
        ssize_t written = write(fStopFd, &one, sizeof(one));
        (void)written;
        fWatcher.join();
    }
    if (fStopFd >= 0) close(fStopFd);
}

// Runs in the object's own thread until the destructor signals the stop descriptor.
void QuitSignals::_Watch() {
    for (;;) {
        pollfd fds[2] = {{sPipe[0], POLLIN, 0}, {fStopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        char byte;
        if (read(sPipe[0], &byte, 1) == 1) fTarget.SendMessage(B_QUIT_REQUESTED);
    }
}
