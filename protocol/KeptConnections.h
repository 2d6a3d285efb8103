// The connections a run of exchanges keeps open between them, so that a sync's many requests
// need not each connect (and, over TLS, shake hands) anew. An exchange given them takes an idle
// connection to its destination or makes one, asks the server to keep it ("Connection:
// keep-alive"), and hands it back after a reply that leaves it open; so there is one connection
// per exchange in flight. Once the server shows that it does not keep connections (it answers
// "Connection: close" or as HTTP/1.0, or closes one after its first reply without answering the
// next while none has carried a second), none is kept any more and each exchange has a
// connection of its own, as without them.
//
// Threads: any thread may take and hand back, several at once. A connection taken belongs to the
// taking thread until it is handed back. The idle ones are closed when the object goes.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BNetStream.h"
#include "SupportDefs.h"

class KeptConnections {
public:
    // At most this many idle connections are kept; one more handed back is closed.
    static constexpr size_t kMaxIdle = 4;

    struct Connection {
        std::unique_ptr<BNetStream> stream;
        // The replies it has carried.
        int32 replies = 0;
    };

    KeptConnections() = default;
    ~KeptConnections();
    KeptConnections(const KeptConnections&) = delete;
    KeptConnections& operator=(const KeptConnections&) = delete;

    // An idle connection to destination (where it goes and how, as the exchange names it), the
    // one handed back last; none when there is none or connections are no longer kept.
    Connection Take(const std::string& destination);
    // Hands back a connection that a reply left open, for the next exchange to destination.
    void HandBack(const std::string& destination, Connection connection);
    // A kept connection brought no answer: the server closed it. While no connection has
    // carried a second reply, the server does not keep them (Refuse); once one has, this one was
    // closed for a reason of its own (idle too long, the server's limit, a fault).
    void Dropped();
    // The server does not keep connections: idle ones are closed and none is kept from now on.
    void Refuse();
    bool Refused() const;

private:
    struct Idle {
        std::string destination;
        Connection connection;
    };

    mutable std::mutex fLock;
    std::vector<Idle> fIdle;
    bool fRefused = false;
    // Some connection has carried a second reply: the server keeps connections.
    bool fKeeps = false;
};
