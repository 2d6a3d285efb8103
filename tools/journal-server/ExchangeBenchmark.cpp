// Measures the round trip of JournalExchange::SendCommand against the test server keeping its
// connections open, as a ratio to a minimal raw-socket loop that posts the same request and
// reads its framed reply; what reading every reply to the time-out would cost instead; and the
// secure exchange against the test server over TLS, with the session resumed and with a full
// handshake each time, as ratios to the plain exchange. The certificates are made with openssl
// in a temporary folder. Usage: exchange_benchmark [ROUNDS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "JournalExchange.h"
#include "JournalTestServer.h"
#include "ResponseBlockManager.h"
#include "ThrowawayCertificates.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchmarkHost : public ProtocolHost {
public:
    BenchmarkHost(uint16 port, std::string wait, bool secure = false)
        : fServer((secure ? "localhost:" : "127.0.0.1:") + std::to_string(port)),
          fWait(std::move(wait)),
          fSecure(secure) {}
    Credentials GetCredentials() override { return {"demo", "demo"}; }
    bool UseProxy() override { return false; }
    Server GetServer() override { return {fServer, "/cgi-bin/log.cgi", fSecure}; }
    NetworkFields GetNetworkFields() override { return {"", "", fWait}; }
    void ShowNetworkAlert(const char*, const char* text, const char*) override {
        fprintf(stderr, "alert: %s\n", text);
        exit(1);
    }

private:
    std::string fServer;
    std::string fWait;
    bool fSecure;
};

// One "getfriends" exchange through host; ends the program when it fails.
size_t FriendsExchange(BenchmarkHost& host) {
    CommandBlockManager command;
    command.SetValue("mode", "getfriends", false);
    command.SetValue("ver", "1", false);
    std::unique_ptr<char[]> reply(JournalExchange(&host).SendCommand(&command));
    ResponseBlockManager pairs(reply.get());
    if (pairs.GetValue("success", false) == nullptr) exit(1);
    return strlen(reply.get());
}

// Runs each loop in alternating blocks, so that drift affects all alike; the seconds each took
// per round.
std::vector<double> Alternating(int rounds, const std::vector<std::function<void()>>& loops) {
    const int blocks = 10;
    std::vector<std::chrono::steady_clock::duration> times(loops.size());
    for (int block = 0; block < blocks; block++) {
        for (size_t i = 0; i < loops.size(); i++) {
            auto start = std::chrono::steady_clock::now();
            for (int round = 0; round < rounds / blocks; round++) loops[i]();
            times[i] += std::chrono::steady_clock::now() - start;
        }
    }
    std::vector<double> perRound;
    for (auto time : times)
        perRound.push_back(std::chrono::duration<double>(time).count() /
                           (rounds / blocks * blocks));
    return perRound;
}

// One POST on a fresh connection; reads until the Content-Length body is in, or, when literal,
// until the server closes or stays silent for waitMilliseconds.
size_t RawExchange(uint16 port, const std::string& request, bool literal, int waitMilliseconds) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) exit(1);
    send(fd, request.c_str(), request.size() + 1, MSG_NOSIGNAL);
    std::string reply;
    char buffer[1024];
    while (true) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, waitMilliseconds) <= 0) break;
        ssize_t count = recv(fd, buffer, sizeof(buffer), 0);
        if (count <= 0) break;
        reply.append(buffer, size_t(count));
        if (literal) continue;
        size_t end = reply.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        size_t field = reply.find("Content-Length: ");
        if (field != std::string::npos && field < end &&
            reply.size() >= end + 4 + strtoul(reply.c_str() + field + 16, nullptr, 10))
            break;
    }
    close(fd);
    return reply.size();
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? atoi(argv[1]) : 2000;
    JournalTestServer server;
    server.SetDefaultBehaviour(JournalTestServer::Behaviour::kKeepAlive);
    if (server.Start() != B_OK) return 1;
    BenchmarkHost host(server.Port(), "10");
    JournalExchange exchange(&host);

    CommandBlockManager sample;
    sample.SetValue("mode", "getfriends", false);
    sample.SetValue("ver", "1", false);
    std::unique_ptr<char[]> request(exchange.FormatCommand(&sample));

    // Warm-up of both paths, then alternating blocks so that drift affects both alike.
    size_t replyBytes = 0;
    for (int i = 0; i < 50; i++) RawExchange(server.Port(), request.get(), false, 10'000);
    const int measured = rounds / 10 * 10;
    const std::vector<double> plain =
        Alternating(rounds, {[&] { replyBytes = FriendsExchange(host); },
                             [&] { RawExchange(server.Port(), request.get(), false, 10'000); }});
    const double perExchange = plain[0];
    const double perRaw = plain[1];

    // The literal reading: every reply waits for the silence of the time-out (1 s here).
    const int literalRounds = 3;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < literalRounds; i++) RawExchange(server.Port(), request.get(), true, 1000);
    const double perLiteral = Seconds(Clock::now() - start) / literalRounds;

    printf("rounds: %d, reply: %zu bytes, server keeps connections open\n", measured, replyBytes);
    printf("SendCommand round trip:      %9.1f us\n", perExchange * 1e6);
    printf("raw POST-and-read loop:      %9.1f us\n", perRaw * 1e6);
    printf("ratio SendCommand / raw:     %9.2f (goal <= 1.5)\n", perExchange / perRaw);
    printf("read to a 1 s time-out:      %9.1f us (%.0fx the framed exchange)\n", perLiteral * 1e6,
           perLiteral / perExchange);
    printf("with the default 10 s wait:  %9.1f s per exchange\n", perLiteral * 10);

    // Secure exchanges: one server resumes sessions, the other makes every handshake a full one.
    char folder[] = "/tmp/exchange-benchmark-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    ThrowawayCertificates certificates;
    std::string error;
    JournalTestServer resuming, forgetting;
    if (certificates.Make(folder, &error) != B_OK ||
        resuming.UseTls(certificates.Trusted().certificate, certificates.Trusted().key, true,
                        &error) != B_OK ||
        forgetting.UseTls(certificates.Trusted().certificate, certificates.Trusted().key, false,
                          &error) != B_OK) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    setenv("SSL_CERT_FILE", certificates.AuthorityFile().c_str(), 1);
    for (JournalTestServer* secure : {&resuming, &forgetting}) {
        secure->SetDefaultBehaviour(JournalTestServer::Behaviour::kKeepAlive);
        if (secure->Start() != B_OK) return 1;
    }
    BenchmarkHost resumingHost(resuming.Port(), "10", true);
    BenchmarkHost forgettingHost(forgetting.Port(), "10", true);
    for (int i = 0; i < 20; i++) FriendsExchange(resumingHost), FriendsExchange(forgettingHost);
    const std::vector<double> secure =
        Alternating(rounds, {[&] { FriendsExchange(host); }, [&] { FriendsExchange(resumingHost); },
                             [&] { FriendsExchange(forgettingHost); }});
    size_t reused = 0;
    for (const ServerTls::Handshake& handshake : resuming.Handshakes()) reused += handshake.resumed;
    printf("\nsecure exchanges, TLS test server keeping connections open:\n");
    printf("plain SendCommand:           %9.1f us\n", secure[0] * 1e6);
    printf("secure, session resumed:     %9.1f us (%zu of %zu handshakes resumed)\n",
           secure[1] * 1e6, reused, resuming.Handshakes().size());
    printf("secure, full handshake:      %9.1f us\n", secure[2] * 1e6);
    printf("ratio resumed / plain:       %9.2f (goal <= 3)\n", secure[1] / secure[0]);
    printf("ratio full / plain:          %9.2f\n", secure[2] / secure[0]);
    resuming.Stop();
    forgetting.Stop();
    server.Stop();
    std::filesystem::remove_all(folder);
    return 0;
}
