/*
 * Answers UDP name queries on a thread of its own, which cuts each datagram down to its one
 * question, counts it by name, and either replies at once or parks it. Setting an answer later
 * tries the parked queries again and replies from the caller's thread. Answers, counts and parked
 * queries are shared under one mutex; an eventfd wakes the thread out of poll when the object
 * ends.
 */
#include "TestNameServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 12;
constexpr uint16_t kTypeA = 1;

// Big-endian, as DNS sends it: bytes 0x01 0x02 give 0x0102. The caller makes sure that at + 1 is
// inside the message.
uint16_t Read16(const std::vector<unsigned char>& bytes, size_t at) {
    return uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

void Append16(std::vector<unsigned char>* bytes, uint16_t value) {
    bytes->push_back(uint8_t(value >> 8));
    bytes->push_back(uint8_t(value));
}

// The name asked for in a query with one question, lower-cased, and where its question ends;
// false for anything else.
bool ParseQuestion(const std::vector<unsigned char>& message, std::string* name, size_t* end) {
    if (message.size() < kHeaderSize || Read16(message, 4) != 1) return false;
    size_t at = kHeaderSize;
    name->clear();
    while (at < message.size() && message[at] != 0) {
        const size_t length = message[at];
        // A length with either top bit set is a compression pointer or reserved, not a label. A
        // label must also leave a byte after it for the next length, so at stays inside the
        // message.
        if ((length & 0xC0) != 0 || at + 1 + length >= message.size()) return false;
        if (!name->empty()) name->push_back('.');
        for (size_t i = 0; i < length; i++)
            name->push_back(char(std::tolower(message[at + 1 + i])));
        at += 1 + length;
    }
    // The root label, then the type and the class.
    if (at + 5 > message.size()) return false;
    *end = at + 5;
    return true;
}

}  // namespace

TestNameServer::TestNameServer() {
    const char* inside = std::getenv("QB_PRIVATE_RESOLVER");
    if (inside == nullptr || std::strcmp(inside, "1") != 0) {
        fWhyNot = "not run by tests/support/private-resolver.sh, so no private resolver";
        return;
    }
    fSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fSocket < 0 || bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        fWhyNot = std::string("cannot serve 127.0.0.1 port 53: ") + std::strerror(errno);
        return;
    }
    // Made before the thread, which copies both descriptors into its poll set as it starts.
    fStop = eventfd(0, EFD_CLOEXEC);
    fThread = std::thread([this] { _Serve(); });
}

TestNameServer::~TestNameServer() {
    if (fThread.joinable()) {
        uint64_t one = 1;
        ssize_t written = write(fStop, &one, sizeof(one));
        (void)written;
        // The thread must be gone before the descriptors it polls are closed.
        fThread.join();
    }
    if (fStop >= 0) close(fStop);
    if (fSocket >= 0) close(fSocket);
}

void TestNameServer::SetAnswer(const std::string& name, Answer answer) {
    std::lock_guard lock(fMutex);
    // Queries are looked up by their lower-cased name, so name must be lower case to match.
    fAnswers[name] = answer;
    std::erase_if(fWaiting, [this](const Query& query) { return _Answer(query); });
}

int TestNameServer::Queries(const std::string& name) const {
    std::lock_guard lock(fMutex);
    auto found = fCounts.find(name);
    return found != fCounts.end() ? found->second : 0;
}

bool TestNameServer::WaitForQueries(const std::string& name, int count) const {
    std::unique_lock lock(fMutex);
    // The count is checked before the first wait, so queries that came earlier satisfy it at once.
    return fQueried.wait_for(lock, std::chrono::minutes(1), [&] {
        auto found = fCounts.find(name);
        return found != fCounts.end() && found->second >= count;
    });
}

void TestNameServer::_Serve() {
    pollfd watched[] = {{fSocket, POLLIN, 0}, {fStop, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[1].revents != 0) return;
        Query query;
        query.message.resize(512);
        socklen_t length = sizeof(query.from);
        const ssize_t received = recvfrom(fSocket, query.message.data(), query.message.size(), 0,
                                          reinterpret_cast<sockaddr*>(&query.from), &length);
        if (received <= 0) continue;
        query.message.resize(size_t(received));
        size_t end = 0;
        if (!ParseQuestion(query.message, &query.name, &end)) continue;
        // Drops whatever follows the question, because _Answer finds the type four bytes before
        // the end and echoes all after the header.
        query.message.resize(end);
        // Held from the count to the parking, so whoever sees the count can call SetAnswer and
        // find the query already parked.
        std::lock_guard lock(fMutex);
        fCounts[query.name]++;
        if (!_Answer(query)) fWaiting.push_back(std::move(query));
        fQueried.notify_all();
    }
}

bool TestNameServer::_Answer(const Query& query) {
    auto found = fAnswers.find(query.name);
    const Answer answer = found != fAnswers.end() ? found->second : Answer::kNoSuchName;
    if (answer == Answer::kSilence) return false;
    const std::vector<unsigned char>& asked = query.message;
    // Another type asked of a loopback name, such as AAAA, gets a success with no records.
    const bool withAddress =
        answer == Answer::kLoopback && Read16(asked, asked.size() - 4) == kTypeA;
    uint16_t code = 0;
    if (answer == Answer::kNoSuchName) code = 3;
    if (answer == Answer::kServerFailure) code = 2;
    // The query's id, opcode and recursion wish; a response that offers recursion.
    std::vector<unsigned char> reply(asked.begin(), asked.begin() + 2);
    // A plain query with flags 0x0100 for an unknown name gets 0x8000 | 0x0100 | 0x0080 | 3 =
    // 0x8183.
    Append16(&reply, uint16_t(0x8000 | (Read16(asked, 2) & 0x7900) | 0x0080 | code));
    Append16(&reply, 1);
    Append16(&reply, withAddress ? 1 : 0);
    Append16(&reply, 0);
    Append16(&reply, 0);
    reply.insert(reply.end(), asked.begin() + kHeaderSize, asked.end());
    // 0xC00C points to byte 12, where the echoed question begins.
    if (withAddress) {
        // The question's name by reference, type A, class IN, no caching, 127.0.0.1.
        const unsigned char record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 127, 0, 0, 1};
        reply.insert(reply.end(), std::begin(record), std::end(record));
    }
    sendto(fSocket, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&query.from),
           sizeof(query.from));
    return true;
}
