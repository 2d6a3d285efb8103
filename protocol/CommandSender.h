// The one exchange a window's worker thread needs: a request sent to the server and its raw reply.
// The application provides it (its SendCommand); windows take it at construction, so they need
// not know the application. Any thread may call it, several at once.
#pragma once

#include <optional>

#include "ExchangeAlerts.h"

class CommandBlockManager;
class KeptConnections;

class CommandSender {
public:
    virtual ~CommandSender() = default;

    // The block gains the keys every request carries. Returns the raw reply as a new text
    // (delete[]), or none after a network alert, which blocks the calling thread only.
    virtual char* SendCommand(CommandBlockManager* block) = 0;
    // As SendCommand; when no reply comes after a failed exchange, *failure says what failed
    // (kind and cause, for a caller that tells it in its own words). A sender that cannot tell
    // leaves it empty.
    virtual char* SendCommandOrFailure(CommandBlockManager* block,
                                       std::optional<ExchangeFailure>* failure) {
        failure->reset();
        return SendCommand(block);
    }
    // As SendCommandOrFailure, over the connections kept (and keeping its own) for a run of
    // requests that change nothing, such as a sync's. A sender that cannot keep connections
    // makes a new one each time.
    virtual char* SendKeptCommand(CommandBlockManager* block,
                                  std::optional<ExchangeFailure>* failure, KeptConnections*) {
        return SendCommandOrFailure(block, failure);
    }
};
