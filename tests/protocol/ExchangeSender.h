// The exchange as the application runs it, for the windows' and the archive's worker threads
// in tests: every request goes through the real client to the server the host names, with
// network alerts recorded instead of shown.
#pragma once

#include "CommandSender.h"
#include "JournalExchange.h"
#include "RecordingHost.h"

class ExchangeSender : public CommandSender {
public:
    char* SendCommand(CommandBlockManager* block) override {
        return JournalExchange(&host).SendCommand(block);
    }
    char* SendCommandOrFailure(CommandBlockManager* block,
                               std::optional<ExchangeFailure>* failure) override {
        return JournalExchange(&host).SendCommand(block, failure);
    }
    char* SendKeptCommand(CommandBlockManager* block, std::optional<ExchangeFailure>* failure,
                          KeptConnections* kept) override {
        return JournalExchange(&host).SendCommand(block, failure, kept);
    }
    RecordingHost host;
};
