/*
 * Runs each send through a short-lived JournalExchange on the shared host, and lets the
 * application's end wait for the last reference to go. The destructor and LetGo meet through Gone,
 * whose flag, mutex and condition outlive the sender.
 */
#include "WorkerSender.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "JournalExchange.h"
#include "ProtocolHost.h"

struct WorkerSender::Gone {
    std::mutex mutex;
    std::condition_variable changed;
    bool gone = false;
};

WorkerSender::WorkerSender(std::shared_ptr<ProtocolHost> host)
    : fHost(std::move(host)), fGone(std::make_shared<Gone>()) {}

// Runs on the thread that lets go last. The host goes first, so that a process ending once LetGo
// has returned ends under no part of it.
WorkerSender::~WorkerSender() {
    fHost.reset();
    // The flag changes under the mutex, so LetGo cannot miss the notice between testing the flag
    // and starting to wait.
    std::lock_guard lock(fGone->mutex);
    fGone->gone = true;
    fGone->changed.notify_all();
}

char* WorkerSender::SendCommand(CommandBlockManager* block) {
    return JournalExchange(fHost.get()).SendCommand(block);
}

char* WorkerSender::SendCommandOrFailure(CommandBlockManager* block,
                                         std::optional<ExchangeFailure>* failure) {
    return JournalExchange(fHost.get()).SendCommand(block, failure);
}

char* WorkerSender::SendKeptCommand(CommandBlockManager* block,
                                    std::optional<ExchangeFailure>* failure,
                                    KeptConnections* kept) {
    return JournalExchange(fHost.get()).SendCommand(block, failure, kept);
}

bool WorkerSender::LetGo(std::shared_ptr<WorkerSender> sender, std::chrono::milliseconds limit) {
    if (sender == nullptr) return true;
    // Copied before the reset, which may destroy the sender on this very thread. The mutex is
    // taken only afterwards, because the destructor locks it too.
    const std::shared_ptr<Gone> gone = sender->fGone;
    sender.reset();
    std::unique_lock lock(gone->mutex);
    // The flag is tested before waiting, so a sender already gone returns true at once.
    return gone->changed.wait_for(lock, limit, [&gone] { return gone->gone; });
}
