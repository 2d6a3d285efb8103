/*
 * Accepts connections on loopback, gathers requests from them and answers complete ones as a
 * queued script or behaviour says. _AcceptLoop gives a connection a thread in _Serve, which reads
 * until RequestComplete and hands the request to _Answer; then it either goes on to the next
 * request or drains the connection and closes it. _Answer takes a scripted reply first and a
 * behaviour otherwise, and builds its bytes with Reply where the service is to handle the request.
 * fLock guards the queues, the records, the hold counters and the connection list. Stop ends the
 * waits through fStopping and the fWake pipe, then joins the accept thread before the connection
 * threads.
 */
#include "JournalTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

namespace {

// Requests are small; a client that sends more than this is cut off.
constexpr size_t kMaxRequest = 4 * 1024 * 1024;
// A connection quiet for this long is given up, so no thread waits forever.
constexpr int kIdleMilliseconds = 60'000;
// Bytes per piece of a kSlow reply: 40 bytes go out as 16, 16 and 8.
constexpr size_t kSlowPiece = 16;

// Changes ASCII letters only and keeps the length, so an offset found in the lowered copy also
// holds in the original.
std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return text;
}

// The end of the header block and the announced body length of a request, once both are known.
bool RequestComplete(const std::string& bytes, size_t* bodyStart, size_t* bodyLength) {
    // A blank line of bare line feeds is accepted too, but only when no CRLF one is found anywhere
    // in the bytes.
    size_t end = bytes.find("\r\n\r\n");
    size_t separator = 4;
    if (end == std::string::npos) {
        end = bytes.find("\n\n");
        separator = 2;
    }
    if (end == std::string::npos) return false;
    *bodyStart = end + separator;
    *bodyLength = 0;
    std::string headers = Lowered(bytes.substr(0, end));
    // The leading line feed ties the name to the start of a line, so a longer name that merely
    // ends in it does not match. The pattern is 16 characters long, which is where the number is
    // read from below; strtoull skips the blank before it.
    size_t field = headers.find("\ncontent-length:");
    if (field != std::string::npos)
        *bodyLength = size_t(std::strtoull(headers.c_str() + field + 16, nullptr, 10));
    // The cap keeps the sum below from overflowing on a huge announced length. A request capped
    // here never becomes complete, because _Serve stops receiving at kMaxRequest bytes, header
    // block included.
    if (*bodyLength > kMaxRequest) *bodyLength = kMaxRequest;
    return bytes.size() >= *bodyStart + *bodyLength;
}

// Whether the connection may serve a next request after the one with these headers: HTTP/1.1
// without "Connection: close", or "Connection: keep-alive".
bool AllowsNext(const std::string& headers) {
    const std::string lowered = Lowered(headers);
    const size_t field = lowered.find("\nconnection:");
    // The value runs from the line feed before the name to the one that ends the line. Without the
    // field it is empty, and the HTTP version alone decides.
    const std::string value = field == std::string::npos
                                  ? ""
                                  : lowered.substr(field, lowered.find('\n', field + 1) - field);
    // Tested first, so "close" wins over both the version and a "keep-alive" in the same field.
    if (value.find("close") != std::string::npos) return false;
    return lowered.substr(0, lowered.find('\n')).find("http/1.1") != std::string::npos ||
           value.find("keep-alive") != std::string::npos;
}

// Writes each pair as a key line and a value line: "success" and "OK" become "success\nOK\n".
// Without withSuccess the pairs of that key are left out and the rest keep their order.
std::string Body(const JournalService::Pairs& pairs, bool withSuccess) {
    std::string body;
    for (const auto& [key, value] : pairs) {
        if (!withSuccess && key == "success") continue;
        body += key + "\n" + value + "\n";
    }
    return body;
}

// Stops after a header line, without the blank line, so that callers can add further headers
// before they end the block.
constexpr char kReplyStart[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n";

// A reply of body framed by its length.
std::string WithLength(const std::string& body) {
    return kReplyStart + std::string("Content-Length: ") + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

std::string Chunked(const std::string& body) {
    // Small chunks of differing sizes, so that chunk lines land inside the body's lines.
    std::string coded;
    size_t position = 0, size = 5;
    char line[32];
    while (position < body.size()) {
        // At least 1 inside this loop, which matters because a chunk of size zero would end the
        // body early. A 12-byte body is cut into 5 and 7; an empty one skips the loop and is just
        // the last chunk.
        size_t take = std::min(size, body.size() - position);
        snprintf(line, sizeof(line), "%zx\r\n", take);
        coded += line;
        coded.append(body, position, take);
        coded += "\r\n";
        position += take;
        // Runs 5, 12, 19, 26, 10, 17 and so on; after the first, a size lies between 7 and 29.
        size = size % 23 + 7;
    }
    return coded + "0\r\n\r\n";
}

}  // namespace

JournalTestServer::JournalTestServer(JournalAccount account) : fService(std::move(account)) {}

// The threads use this object's members, and destroying a joinable std::thread ends the process,
// so they are joined first.
JournalTestServer::~JournalTestServer() { Stop(); }

status_t JournalTestServer::UseTls(const std::string& certificateFile, const std::string& keyFile,
                                   bool resumption, std::string* error) {
    // Loaded into a local first, so a failure leaves the earlier setting in place. Connection
    // threads are handed the raw pointer from fTls, so it must not be replaced while any of them
    // runs.
    auto tls = std::make_unique<ServerTls>();
    if (status_t status = tls->Load(certificateFile, keyFile, resumption, error); status != B_OK)
        return status;
    fTls = std::move(tls);
    return B_OK;
}

// Refuses with B_BUSY while a listener is open. A failure after the pipe is made goes through
// Stop, which closes what was opened, so Start can be tried again. Queues and records are kept
// from one run to the next.
status_t JournalTestServer::Start(uint16 port) {
    if (fListener >= 0) return B_BUSY;
    if (pipe2(fWake, O_CLOEXEC) != 0) return status_from_errno(errno);
    fListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fListener < 0) {
        // Taken before Stop, whose system calls may overwrite errno.
        status_t status = status_from_errno(errno);
        Stop();
        return status;
    }
    int yes = 1;
    // Lets a restarted server bind the same port while connections of the last run still linger in
    // the TIME_WAIT state.
    setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fListener, 64) != 0 ||
        getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        status_t status = status_from_errno(errno);
        Stop();
        return status;
    }
    // Read back from the socket, since for port 0 the system chose the number during bind.
    fPort = ntohs(address.sin_port);
    // Cleared before the thread starts, because an earlier Stop leaves it true and the accept loop
    // would end at once.
    fStopping = false;
    fAcceptThread = std::thread(&JournalTestServer::_AcceptLoop, this);
    return B_OK;
}

// Works in a fixed order: wake everything, join the accept thread, shut the sockets down, join the
// connection threads, close the descriptors. Calling it twice or without a Start is harmless, as
// each step tests what it finds.
void JournalTestServer::Stop() {
    {
        std::lock_guard lock(fLock);
        // Set under the lock so that a thread in _Hold cannot test the flag, miss this
        // notification and then sleep on.
        fStopping = true;
        fHeldChanged.notify_all();
    }
    if (fWake[1] >= 0) {
        // Nobody reads this byte, so the pipe stays readable and wakes the poll of the accept loop
        // and of every connection, not just the first one to look.
        char byte = 0;
        while (write(fWake[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    // Joined first, so that no connection is added to the list once the steps below go through it.
    if (fAcceptThread.joinable()) fAcceptThread.join();
    {
        std::lock_guard lock(fLock);
        // Ends sends and receives that block outside _WaitReadable, such as a flood to a client
        // that does not read. A socket of -1 belongs to a thread that is already closing it.
        for (Connection& connection : fConnections)
            if (connection.socket >= 0) shutdown(connection.socket, SHUT_RDWR);
    }
    // The connection threads end on their own now; joined without the lock they may still take.
    std::list<Connection> connections;
    {
        std::lock_guard lock(fLock);
        // Splicing moves the list nodes without copying, so the Connection pointers held by the
        // running threads stay valid.
        connections.splice(connections.end(), fConnections);
    }
    for (Connection& connection : connections)
        if (connection.thread.joinable()) connection.thread.join();
    // Closed only now, since the joined threads were polling the listener and the pipe.
    if (fListener >= 0) close(fListener);
    fListener = -1;
    for (int& end : fWake) {
        if (end >= 0) close(end);
        end = -1;
    }
}

void JournalTestServer::SetDefaultBehaviour(Behaviour behaviour) {
    std::lock_guard lock(fLock);
    fDefault = behaviour;
}

void JournalTestServer::QueueBehaviour(Behaviour behaviour) {
    std::lock_guard lock(fLock);
    fQueue.push_back(behaviour);
}

void JournalTestServer::QueueBehaviourOnKept(Behaviour behaviour) {
    std::lock_guard lock(fLock);
    fKeptQueue.push_back(behaviour);
}

void JournalTestServer::SetSlowPause(std::chrono::milliseconds pause) {
    std::lock_guard lock(fLock);
    fSlowPause = pause;
}

void JournalTestServer::QueueScriptedReply(JournalService::Pairs pairs) {
    // Leaves thenClose at its default of true, so the connection ends after this reply.
    QueueRawReply(WithLength(Body(pairs, true)));
}

void JournalTestServer::QueueRawReply(std::string bytes, bool thenClose) {
    std::lock_guard lock(fLock);
    fScripted.push_back({std::move(bytes), thenClose});
}

bool JournalTestServer::WaitForHeld(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(fLock);
    // Shares its condition variable with the held requests themselves, which is why both sides use
    // notify_all: waking a single thread could pick the wrong one.
    return fHeldChanged.wait_for(lock, limit, [&] { return fHeld >= count; });
}

void JournalTestServer::ReleaseHeld() {
    std::lock_guard lock(fLock);
    fReleases++;
    fHeldChanged.notify_all();
}

// Waits, as one held request, until the next release or the stop.
void JournalTestServer::_Hold() {
    std::unique_lock lock(fLock);
    // Compares a count instead of testing a flag, so one release frees exactly those already
    // waiting. Two requests held at count 3 both leave when ReleaseHeld makes it 4; one that
    // arrives afterwards notes 4 and waits for 5.
    const uint64 release = fReleases;
    fHeld++;
    fHeldChanged.notify_all();
    fHeldChanged.wait(lock, [&] { return fReleases != release || fStopping; });
    fHeld--;
}

std::vector<std::string> JournalTestServer::Requests() const {
    std::lock_guard lock(fLock);
    return fRequests;
}

std::vector<std::string> JournalTestServer::RequestsInArrivalOrder() const {
    std::lock_guard lock(fLock);
    // Sorts indices, because the records lie in parallel vectors that must keep their order. If
    // the recorded arrivals are 1, 0, 1, the result takes entries 1, 0, 2. Handshakes() stays in
    // recorded order and so matches Requests(), not this list.
    std::vector<size_t> order(fRequests.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // One connection's requests keep the order they came in.
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return fArrivals[a] < fArrivals[b]; });
    std::vector<std::string> requests;
    for (size_t i : order) requests.push_back(fRequests[i]);
    return requests;
}

std::vector<ServerTls::Handshake> JournalTestServer::Handshakes() const {
    std::lock_guard lock(fLock);
    return fHandshakes;
}

bool JournalTestServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(fLock);
    return fRecorded.wait_for(lock, limit, [&] { return fRequests.size() >= count; });
}

// Takes from the general queue first, then, on a kept connection, from fKeptQueue. The default is
// returned without being used up.
JournalTestServer::Behaviour JournalTestServer::_NextBehaviour(bool kept) {
    std::lock_guard lock(fLock);
    std::deque<Behaviour>* queue = &fQueue;
    if (queue->empty() && kept) queue = &fKeptQueue;
    if (queue->empty()) return fDefault;
    Behaviour behaviour = queue->front();
    queue->pop_front();
    return behaviour;
}

bool JournalTestServer::_NextScripted(Scripted* reply) {
    std::lock_guard lock(fLock);
    if (fScripted.empty()) return false;
    *reply = std::move(fScripted.front());
    fScripted.pop_front();
    return true;
}

void JournalTestServer::_Record(size_t arrival, std::string bytes, ServerTls::Handshake handshake) {
    {
        std::lock_guard lock(fLock);
        // The three vectors grow together under one lock, so the same index names one request in
        // all of them.
        fRequests.push_back(std::move(bytes));
        fArrivals.push_back(arrival);
        fHandshakes.push_back(std::move(handshake));
    }
    fRecorded.notify_all();
}

bool JournalTestServer::_WaitReadable(int socket, int milliseconds) const {
    while (!fStopping) {
        pollfd entries[2] = {{socket, POLLIN, 0}, {fWake[0], POLLIN, 0}};
        int result = poll(entries, 2, milliseconds);
        // An interrupted wait starts again with the full time.
        if (result < 0 && errno == EINTR) continue;
        // The wake pipe is tested before the data, so a client that keeps sending cannot hold up a
        // stop. A hang-up or error on the socket counts as readable and is left for the following
        // receive to report.
        if (result <= 0 || (entries[1].revents & POLLIN) != 0) return false;
        return true;
    }
    return false;
}

void JournalTestServer::_ReapFinished() {
    std::lock_guard lock(fLock);
    for (auto it = fConnections.begin(); it != fConnections.end();) {
        if (it->done) {
            // Joining under fLock cannot deadlock: _Serve sets done as its last step, after its
            // last use of the lock.
            it->thread.join();
            it = fConnections.erase(it);
        } else {
            ++it;
        }
    }
}

void JournalTestServer::_AcceptLoop() {
    while (!fStopping) {
        pollfd entries[2] = {{fListener, POLLIN, 0}, {fWake[0], POLLIN, 0}};
        int result = poll(entries, 2, -1);
        if (result < 0 && errno == EINTR) continue;
        if (result < 0 || (entries[1].revents & POLLIN) != 0) return;
        int socket = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        // The count before this connection, so the first one gets 0.
        const size_t arrival = fAccepted++;
        // Done at each accept so that finished threads do not pile up; it takes fLock itself and
        // so must come before the guard below.
        _ReapFinished();
        std::lock_guard lock(fLock);
        // Built in place, as a Connection can be neither copied nor moved. Its fields are filled
        // before the thread starts, because _Serve reads them without the lock.
        Connection& connection = fConnections.emplace_back();
        connection.arrival = arrival;
        connection.socket = socket;
        connection.thread = std::thread(&JournalTestServer::_Serve, this, &connection);
    }
}

std::string JournalTestServer::Reply(const std::string& requestBody, Behaviour behaviour) {
    // Runs the request for real, so calling Reply with a post changes the account even if the
    // bytes are never sent.
    const JournalService::Pairs pairs = fService.Handle(requestBody);
    std::string body = Body(pairs, behaviour != Behaviour::kNoSuccess);
    switch (behaviour) {
        case Behaviour::kChunked:
            return kReplyStart + std::string("Transfer-Encoding: chunked\r\n\r\n") + Chunked(body);
        case Behaviour::kKeepAliveWithoutLength:
        case Behaviour::kCloseWithoutLength:
        case Behaviour::kFlood:
            // The blank line follows at once, with neither a length nor chunks, so only the end of
            // the connection can mark the end of the body.
            return kReplyStart + std::string("\r\n") + body;
        case Behaviour::kAnnouncedClose:
            // Cuts the common start off the framed reply to put the extra header in between;
            // sizeof counts the terminating null, hence the 1 taken off.
            return kReplyStart + std::string("Connection: close\r\n") +
                   WithLength(body).substr(sizeof(kReplyStart) - 1);
        case Behaviour::kHttp10:
            // Replaces the first 8 characters, "HTTP/1.1".
            return "HTTP/1.0" + WithLength(body).substr(8);
        default:
            return WithLength(body);
    }
}

bool JournalTestServer::_AnswerBadly(ServerChannel& channel, int socket, const std::string& reply,
                                     Behaviour behaviour) {
    switch (behaviour) {
        case Behaviour::kHandledThenReset: {
            // Closing with a zero linger time sends a reset instead of the orderly end.
            const linger abort{1, 0};
            // The reset itself is sent by the close in _Serve; returning true makes it skip the
            // drain and get there at once.
            setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
            return true;
        }
        case Behaviour::kHandledThenHalf: {
            const size_t bodyStart = reply.find("\r\n\r\n") + 4;
            // The header block goes out whole and still announces the full length. With 100 bytes
            // of headers and a 41-byte body, 120 bytes are sent.
            const std::string half = reply.substr(0, bodyStart + (reply.size() - bodyStart) / 2);
            channel.Send(half.data(), half.size());
            channel.EndWrite();
            return false;
        }
        case Behaviour::kHandledThenBadGateway: {
            const std::string gateway =
                "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            channel.Send(gateway.data(), gateway.size());
            channel.EndWrite();
            return false;
        }
        case Behaviour::kHandledThenClose:
            channel.EndWrite();
            return false;
        default:
            return false;
    }
}

bool JournalTestServer::_Answer(ServerChannel& channel, int socket, const std::string& request,
                                const std::string& body, bool kept,
                                const std::function<void()>& record, bool* reset) {
    auto send = [&](const std::string& bytes) { return channel.Send(bytes.data(), bytes.size()); };
    Scripted scripted;
    // Asked before _NextBehaviour, so a scripted reply does not use up a queued behaviour.
    if (_NextScripted(&scripted)) {
        send(scripted.bytes);
        if (scripted.thenClose) channel.EndWrite();
        return false;
    }
    const Behaviour behaviour = _NextBehaviour(kept);
    switch (behaviour) {
        case Behaviour::kNormal:
            // A request the connection outlives is recorded before its answer goes out, so
            // that requests are recorded in the order they could have been made.
            if (AllowsNext(request)) {
                record();
                send(Reply(body, behaviour));
                return true;
            }
            // Not recorded here: _Serve records it after draining, together with whatever the
            // client sent later.
            send(Reply(body, behaviour));
            channel.EndWrite();
            break;
        case Behaviour::kCloseAfterReply:
        case Behaviour::kAnnouncedClose:
        case Behaviour::kHttp10:
        case Behaviour::kCloseWithoutLength:
        case Behaviour::kNoSuccess:
            send(Reply(body, behaviour));
            channel.EndWrite();
            break;
        case Behaviour::kKeepAlive:
        case Behaviour::kKeepAliveWithoutLength:
        case Behaviour::kChunked:
            // The connection stays open but serves nothing more: returning false makes _Serve
            // drain it, so further requests on it are read, left unanswered and recorded as part
            // of this one.
            send(Reply(body, behaviour));
            break;
        case Behaviour::kCloseWithoutAnswer:
            channel.EndWrite();
            break;
        case Behaviour::kOneByteThenSilence:
            send("H");
            break;
        case Behaviour::kSilence:
            break;
        case Behaviour::kSlow:
        case Behaviour::kTrickle:
        case Behaviour::kFirstByteAlone: {
            const std::string reply = Reply(body, behaviour);
            std::chrono::milliseconds pause;
            {
                // Read once under the lock and released before sleeping; a new pause applies from
                // the next reply on.
                std::lock_guard lock(fLock);
                pause = fSlowPause;
            }
            // A trickle sends the header block at once, then the body byte by byte, each
            // byte in a segment of its own.
            const bool trickle = behaviour == Behaviour::kTrickle;
            const bool firstByte = behaviour == Behaviour::kFirstByteAlone;
            // Without this the system may gather small writes into one segment, and the client
            // would not see the pieces apart.
            int noDelay = 1;
            if (trickle || firstByte)
                setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
            size_t piece = trickle ? reply.find("\r\n\r\n") + 4 : kSlowPiece;
            if (firstByte) piece = 1;
            // The piece size changes only after i has moved past the first piece. For
            // kFirstByteAlone and a 100-byte reply, 1 byte goes first, then piece becomes 100 and
            // is trimmed to the remaining 99.
            for (size_t i = 0; i < reply.size() && !fStopping; i += piece) {
                if (i > 0) {
                    std::this_thread::sleep_for(pause);
                    if (trickle) piece = 1;
                    if (firstByte) piece = reply.size();
                }
                if (!channel.Send(reply.data() + i, std::min(piece, reply.size() - i))) break;
            }
            channel.EndWrite();
            break;
        }
        case Behaviour::kHeld:
            // Waits before the service sees the request, so a held post is not stored until its
            // release. A stop also ends the wait, and then the request is not handled at all.
            _Hold();
            if (!fStopping) send(Reply(body, Behaviour::kNormal));
            channel.EndWrite();
            break;
        case Behaviour::kGarbage:
            // The length is given because the text holds a null byte, at which a plain C string
            // would end.
            send(std::string("\x01\xfe garbage, no reply here\n\n\xff\x00 more", 34));
            channel.EndWrite();
            break;
        case Behaviour::kFlood: {
            // Sent after the unframed reply until a send fails, as when the client closes, or the
            // server stops.
            const std::string block(64 * 1024, 'x');
            if (send(Reply(body, behaviour)))
                while (!fStopping && send(block)) {
                }
            break;
        }
        case Behaviour::kHandledThenClose:
        case Behaviour::kHandledThenReset:
        case Behaviour::kHandledThenHalf:
        case Behaviour::kHandledThenSilence:
        case Behaviour::kHandledThenBadGateway:
            *reset = _AnswerBadly(channel, socket, Reply(body, Behaviour::kNormal), behaviour);
            break;
    }
    return false;
}

void JournalTestServer::_Serve(Connection* connection) {
    // A client that closed makes a TLS write fail here instead of ending the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    const int socket = connection->socket;
    ServerChannel channel(socket, fTls.get());
    ServerTls::Handshake handshake;
    if (channel.IsSecure()) {
        // The handshake waits for the client at most as long as an idle connection.
        timeval idle{kIdleMilliseconds / 1000, 0};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof(idle));
        setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof(idle));
    }
    std::string received;
    char buffer[4096];
    auto receiveSome = [&](int milliseconds) {
        // Bytes the channel already holds do not make the socket readable, so polling for them
        // could wait in vain.
        if (!channel.HasPending() && !_WaitReadable(socket, milliseconds)) return false;
        ssize_t count = channel.Receive(buffer, sizeof(buffer));
        if (count <= 0) return false;
        // Appended before the limit is tested, so the bytes that reach it are still recorded.
        received.append(buffer, size_t(count));
        return received.size() < kMaxRequest;
    };
    // Keeps reading whatever the client still sends until it closes.
    auto drain = [&] {
        // Closing a socket with unread data can send a reset that costs the client the reply, so
        // the input is read out first. It also lands in received and so in the record.
        while (receiveSome(kIdleMilliseconds)) {
        }
    };
    auto send = [&](const std::string& bytes) { return channel.Send(bytes.data(), bytes.size()); };

    const bool accepted = channel.Accept(&handshake);
    bool served = false;
    // A failed handshake carries no request.
    while (accepted) {
        size_t bodyStart = 0, bodyLength = 0;
        bool complete = false;
        // Tests before it reads, so a request that came in along with the previous one is answered
        // without waiting for more bytes.
        while (!(complete = RequestComplete(received, &bodyStart, &bodyLength)) &&
               receiveSome(kIdleMilliseconds)) {
            // Bytes that cannot begin a request (a TLS hello on a plain port, say) get the
            // answer a web server gives them.
            if (!received.empty() && (received[0] < 'A' || received[0] > 'Z')) {
                send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                channel.EndWrite();
                drain();
                // complete is still false here, so the outer loop ends as well.
                break;
            }
        }
        if (!complete) break;
        bool reset = false;
        // The request ends at its body; what follows is the next one's.
        const auto record = [&] {
            _Record(connection->arrival, received.substr(0, bodyStart + bodyLength), handshake);
        };
        if (_Answer(channel, socket, received.substr(0, bodyStart),
                    received.substr(bodyStart, bodyLength), served, record, &reset)) {
            // Keeps the bytes after this request, which may already begin the next.
            received.erase(0, bodyStart + bodyLength);
            served = true;
            continue;
        }
        // Draining before a reset would put it off until the client closes or falls idle.
        if (!reset) drain();
        break;
    }
    // A connection closed idle after the requests it served has nothing more to record.
    if (!served || !received.empty())
        _Record(connection->arrival, std::move(received), std::move(handshake));
    {
        std::lock_guard lock(fLock);
        // Cleared under the lock before the close, so that Stop cannot shut down a descriptor
        // number the system has meanwhile given to something else.
        connection->socket = -1;
    }
    close(socket);
    // Must stay last: once it is set, _ReapFinished may join this thread and erase the connection.
    connection->done = true;
}
