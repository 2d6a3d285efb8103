// A journal server on loopback for tests and for trying the client locally: it speaks the flat
// protocol (JournalService) over HTTP or, once given a certificate, over HTTPS; it records every
// request byte for byte, and can be told to misbehave for the next requests. A connection
// serves one request after another while the requests allow it (HTTP/1.1 without "Connection:
// close"), as web servers do. Start, Stop and UseTls belong to one thread; every other method may
// be called from any thread while the server runs. Each connection has a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "JournalService.h"
#include "ServerTls.h"
#include "SupportDefs.h"

class JournalTestServer {
public:
    // How the server answers one request.
    enum class Behaviour {
        kNormal,  // Content-Length; the connection then serves the next request when this one
                  // allows it, and closes otherwise
        kCloseAfterReply,         // Content-Length, then it closes, saying nothing of it
        kAnnouncedClose,          // Content-Length and "Connection: close", then it closes
        kHttp10,                  // an HTTP/1.0 reply with Content-Length, then it closes
        kKeepAlive,               // Content-Length, and the connection stays open
        kKeepAliveWithoutLength,  // no framing at all, and the connection stays open
        kChunked,                 // chunked body, and the connection stays open
        kCloseWithoutLength,      // no framing, then it closes the connection
        kCloseWithoutAnswer,      // closes the connection without sending a byte
        kOneByteThenSilence,      // sends one byte and keeps the connection open, silent
        kSilence,                 // sends nothing and keeps the connection open
        kSlow,                    // Content-Length, sent in pieces with pauses, then closes
        kTrickle,                 // like kSlow, but the body goes one byte at a time
        kFirstByteAlone,          // like kSlow, but in two pieces: the first byte, then the rest
        kGarbage,                 // bytes that are no HTTP reply, then closes
        kNoSuccess,               // a well-framed reply whose body has no "success"
        kFlood,                   // a reply that never ends, until the client closes
        kHeld,                    // kNormal, once ReleaseHeld lets it go (answered then)
        // The request is handled (a post is stored), and then the answer goes wrong:
        kHandledThenClose,       // the close, without a byte
        kHandledThenReset,       // a reset of the connection
        kHandledThenHalf,        // the header block and half the body, then the close
        kHandledThenSilence,     // nothing, on an open connection
        kHandledThenBadGateway,  // "502 Bad Gateway", as a gateway in front of the server says
    };

    explicit JournalTestServer(JournalAccount account = JournalAccount::Demo());
    ~JournalTestServer();
    JournalTestServer(const JournalTestServer&) = delete;
    JournalTestServer& operator=(const JournalTestServer&) = delete;

    // Serves every connection from the next Start on over TLS with this certificate chain and
    // key (PEM files). With resumption off every handshake is a full one. Returns B_OK, or
    // B_ERROR with error when the files do not load.
    status_t UseTls(const std::string& certificateFile, const std::string& keyFile,
                    bool resumption = true, std::string* error = nullptr);
    // Listens on 127.0.0.1 at port (0: an ephemeral one). Returns B_OK or the socket error.
    status_t Start(uint16 port = 0);
    // Closes every connection and joins every thread.
    void Stop();
    uint16 Port() const { return fPort; }

    // The behaviour for the next request that has none queued, and a queue of behaviours taken
    // one per request before it.
    void SetDefaultBehaviour(Behaviour behaviour);
    void QueueBehaviour(Behaviour behaviour);
    // A behaviour for the first request, once the queue above is empty, that comes on a
    // connection which has served one before: a kept connection, whichever request the client's
    // timing puts there.
    void QueueBehaviourOnKept(Behaviour behaviour);
    // The pause between two pieces of a slow reply.
    void SetSlowPause(std::chrono::milliseconds pause);
    // The pairs, sent as they are, answer the next request instead of the service, so that a
    // test can give replies no account produces; the request is not handled. Taken one per
    // request before the behaviour queue, and framed as kNormal.
    void QueueScriptedReply(JournalService::Pairs pairs);
    // Like a scripted reply, but the bytes are the whole answer (status line, headers, body),
    // followed by the close, or by silence on the open connection: for statuses other than
    // success and for answers cut short.
    void QueueRawReply(std::string bytes, bool thenClose = true);

    // Waits until at least count requests are held (kHeld) and not yet let go; false when limit
    // passed first.
    bool WaitForHeld(size_t count, std::chrono::milliseconds limit) const;
    // Lets every held request be answered.
    void ReleaseHeld();

    // Every request's received bytes, in the order they were recorded: a request after which
    // the connection serves another as soon as it has come whole, the last one of a connection
    // with every byte after it when the client closed the connection (or the server stopped).
    std::vector<std::string> Requests() const;
    // The same requests in the order their connections were accepted (one connection's in the
    // order they came): for a client that makes
    // one connection after another, the order it sent them in, which the order of their ends
    // need not be (the next connection may end first while this one's thread waits to run).
    std::vector<std::string> RequestsInArrivalOrder() const;
    // Each of those requests' connection's TLS handshake; not completed on a plain server and
    // when the handshake failed (the request is then empty).
    std::vector<ServerTls::Handshake> Handshakes() const;
    // Waits until at least count requests are recorded; false when limit passed first.
    bool WaitForRequests(size_t count, std::chrono::milliseconds limit) const;
    size_t ConnectionsAccepted() const { return fAccepted.load(); }

    JournalService& Service() { return fService; }

    // The well-formed reply (status line, headers and body) to a request body, framed as
    // behaviour says; the bytes the server would send.
    std::string Reply(const std::string& requestBody, Behaviour behaviour);

private:
    struct Connection {
        std::thread thread;
        size_t arrival = 0;  // how many connections were accepted before it
        int socket = -1;
        std::atomic<bool> done{false};
    };

    void _AcceptLoop();
    void _Serve(Connection* connection);
    // Answers one complete request (its header block and body) as the next scripted reply or
    // behaviour says (kept: the connection has served one before); true, after calling record,
    // when the connection is to serve a next request; otherwise *reset tells whether it is to be
    // reset instead of drained.
    bool _Answer(ServerChannel& channel, int socket, const std::string& request,
                 const std::string& body, bool kept, const std::function<void()>& record,
                 bool* reset);
    Behaviour _NextBehaviour(bool kept);
    struct Scripted {
        std::string bytes;
        bool thenClose;
    };
    bool _NextScripted(Scripted* reply);
    void _Hold();
    // Answers a handled request as one of the kHandledThen behaviours says; true when the
    // connection is to be reset (closed at once, without waiting for the client).
    bool _AnswerBadly(ServerChannel& channel, int socket, const std::string& reply,
                      Behaviour behaviour);
    // Waits for readable data or the stop; false when stopping or the time-out passed.
    bool _WaitReadable(int socket, int milliseconds) const;
    void _Record(size_t arrival, std::string bytes, ServerTls::Handshake handshake);
    void _ReapFinished();

    JournalService fService;
    std::unique_ptr<ServerTls> fTls;
    int fListener = -1;
    int fWake[2] = {-1, -1};
    uint16 fPort = 0;
    std::atomic<bool> fStopping{false};
    std::atomic<size_t> fAccepted{0};
    std::thread fAcceptThread;

    mutable std::mutex fLock;
    mutable std::condition_variable fRecorded;
    std::deque<Behaviour> fQueue;
    std::deque<Behaviour> fKeptQueue;
    std::deque<Scripted> fScripted;
    Behaviour fDefault = Behaviour::kNormal;
    std::chrono::milliseconds fSlowPause{20};
    mutable std::condition_variable fHeldChanged;
    size_t fHeld = 0;
    uint64 fReleases = 0;
    std::vector<std::string> fRequests;
    std::vector<size_t> fArrivals;  // each recorded request's Connection::arrival
    std::vector<ServerTls::Handshake> fHandshakes;
    std::list<Connection> fConnections;
};
