// The exchange as the windows' worker threads run it. The windows and every job they start hold a
// reference to it, and it holds the host, so whatever an exchange uses (the credentials, the
// settings, the alerts, the quit's cancel, the TLS context) lives as long as the last worker that
// may still use it, also past the application: a worker held where the quit's cancel does not
// reach (reading the trust store) never meets freed memory. The application
// keeps the first reference; at its end it lets go and waits, a bounded time, for the workers to
// let go of theirs.
//
// Threads: SendCommand on any thread, several at once; LetGo on the thread that ends the
// application.
#pragma once

#include <chrono>
#include <memory>

#include "CommandSender.h"

class ProtocolHost;

class WorkerSender : public CommandSender {
public:
    explicit WorkerSender(std::shared_ptr<ProtocolHost> host);
    ~WorkerSender() override;
    WorkerSender(const WorkerSender&) = delete;
    WorkerSender& operator=(const WorkerSender&) = delete;

    char* SendCommand(CommandBlockManager* block) override;
    char* SendCommandOrFailure(CommandBlockManager* block,
                               std::optional<ExchangeFailure>* failure) override;
    char* SendKeptCommand(CommandBlockManager* block, std::optional<ExchangeFailure>* failure,
                          KeptConnections* kept) override;

    // Drops the caller's reference and waits until no window or worker holds one, or limit has
    // passed. True when none is left; otherwise the sender and its host go with the last worker
    // that lets go.
    static bool LetGo(std::shared_ptr<WorkerSender> sender, std::chrono::milliseconds limit);

private:
    struct Gone;

    std::shared_ptr<ProtocolHost> fHost;
    // Outlives the sender, for LetGo to wait on.
    const std::shared_ptr<Gone> fGone;
};
