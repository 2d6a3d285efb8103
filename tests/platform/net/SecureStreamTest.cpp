#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BNetEndpoint.h"
#include "NetTestSupport.h"
#include "SecureContext.h"
#include "SecureStream.h"
#include "ServerTls.h"
#include "TestCertificates.h"

namespace {

// Waits up to ten seconds for bytes from the client and reads what came; false at its close.
bool ReadSome(int socket) {
    pollfd entry{socket, POLLIN, 0};
    if (poll(&entry, 1, 10'000) <= 0) return false;
    char buffer[4096];
    return recv(socket, buffer, sizeof(buffer), 0) > 0;
}

// Reads until the client closes (or ten seconds of silence).
void WaitForClose(int socket) {
    while (ReadSome(socket)) {
    }
}

// One peer on loopback that does what it is told with the one connection it accepts.
class Peer {
public:
    explicit Peer(std::function<void(int)> act)
        : fThread([this, act = std::move(act)] {
              int socket = fListener.Accept();
              if (socket < 0) return;
              act(socket);
              close(socket);
          }) {}
    ~Peer() { fThread.join(); }
    uint16 Port() const { return fListener.Port(); }

private:
    Listener fListener;
    std::thread fThread;
};

std::unique_ptr<SecureStream> Connected(SecureContext* context, uint16 port, bigtime_t timeout) {
    auto endpoint = std::make_unique<BNetEndpoint>();
    endpoint->SetTimeout(timeout);
    EXPECT_EQ(endpoint->Connect(BNetAddress("127.0.0.1", port)), B_OK);
    return std::make_unique<SecureStream>(context, std::move(endpoint));
}

TEST(SecureStream, PeersThatBreakTheHandshakeEndItWithTheirFailure) {
    const std::string alert("\x15\x03\x03\x00\x02\x02\x28", 7);
    // A handshake record that promises 256 bytes and brings three.
    const std::string partRecord("\x16\x03\x03\x01\x00\x02\x00\x00", 8);
    const struct Case {
        const char* name;
        std::function<void(int)> act;
        bigtime_t timeout;
        SecureFailure failure;
        bool detailed;
    } cases[] = {
        {"closes before a byte", [](int) {}, 10'000'000, SecureFailure::kClosed, false},
        {"closes after the hello", [](int s) { ReadSome(s); }, 10'000'000, SecureFailure::kClosed,
         false},
        {"answers as a plain web server",
         [](int s) {
             ReadSome(s);
             send(s, "HTTP/1.1 400 Bad Request\r\n\r\n", 28, MSG_NOSIGNAL);
         },
         10'000'000, SecureFailure::kHandshake, true},
        {"sends a fatal alert",
         [&](int s) {
             ReadSome(s);
             send(s, alert.data(), alert.size(), MSG_NOSIGNAL);
         },
         10'000'000, SecureFailure::kHandshake, true},
        {"sends garbage",
         [](int s) {
             ReadSome(s);
             send(s, "\x80\x01garbage\xff\xfe", 11, MSG_NOSIGNAL);
         },
         10'000'000, SecureFailure::kHandshake, true},
        {"stalls after the hello",
         [](int s) {
             ReadSome(s);
             WaitForClose(s);
         },
         1'000'000, SecureFailure::kTimedOut, false},
        {"stalls inside a record",
         [&](int s) {
             ReadSome(s);
             send(s, partRecord.data(), partRecord.size(), MSG_NOSIGNAL);
             WaitForClose(s);
         },
         1'000'000, SecureFailure::kTimedOut, false},
    };
    SecureContext context;
    ASSERT_EQ(context.InitCheck(), B_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.act);
        std::unique_ptr<SecureStream> stream = Connected(&context, peer.Port(), c.timeout);
        EXPECT_EQ(Bounded([&] { return stream->Handshake("localhost", peer.Port()); }), B_ERROR);
        EXPECT_EQ(stream->GetFailure(), c.failure);
        EXPECT_EQ(!stream->FailureDetail().empty(), c.detailed) << stream->FailureDetail();
        char byte;
        EXPECT_LT(stream->Receive(&byte, 1), 0) << "a failed stream carries nothing";
        stream.reset();
    }
}

// A real TLS server for the one connection it accepts: it sends a greeting and its closing
// alert, then waits for the client to close, or closes at once.
Peer GreetingServer(const ServerTls* tls, bool waitForClose = true) {
    return Peer([tls, waitForClose](int socket) {
        ServerChannel channel(socket, tls);
        ServerTls::Handshake handshake;
        if (!channel.Accept(&handshake)) return;
        channel.Send("hello", 5);
        channel.EndWrite();
        if (waitForClose) WaitForClose(socket);
    });
}

class SecureStreamWithServer : public testing::Test {
protected:
    void SetUp() override {
        const ThrowawayCertificates& certificates = TestCertificates();
        std::string error;
        ASSERT_EQ(
            fTls.Load(certificates.Trusted().certificate, certificates.Trusted().key, true, &error),
            B_OK)
            << error;
        fContext = std::make_unique<SecureContext>();
        ASSERT_EQ(fContext->InitCheck(), B_OK);
    }

    // A handshake with a new greeting server under name; the greeting and whether the session
    // was resumed.
    std::string Greeting(const char* name, bool* resumed) {
        Peer server = GreetingServer(&fTls);
        std::unique_ptr<SecureStream> stream = Connected(fContext.get(), server.Port(), 10'000'000);
        // Sessions are kept per name and port; every server here has a port of its own.
        EXPECT_EQ(stream->Handshake(name, 4433), B_OK) << stream->FailureDetail();
        *resumed = stream->SessionReused();
        std::string greeting;
        char buffer[64];
        while (int32 count = stream->Receive(buffer, sizeof(buffer))) {
            if (count < 0) break;
            greeting.append(buffer, size_t(count));
        }
        return greeting;
    }

    ServerTls fTls;
    std::unique_ptr<SecureContext> fContext;
};

// The endpoint's cancel reaches the secure stream's waits too: a handshake with a peer that stalls
// and a receive from a server that says nothing, each with an hour to wait.
TEST_F(SecureStreamWithServer, TheEndpointsCancelEndsAStalledHandshakeOrReceive) {
    for (bool handshaken : {false, true}) {
        SCOPED_TRACE(handshaken ? "receiving" : "in the handshake");
        Peer peer([this, handshaken](int socket) {
            if (handshaken) {
                ServerChannel channel(socket, &fTls);
                ServerTls::Handshake handshake;
                if (!channel.Accept(&handshake)) return;
            } else {
                ReadSome(socket);
            }
            WaitForClose(socket);
        });
        auto cancel = std::make_shared<NetCancel>();
        auto endpoint = std::make_unique<BNetEndpoint>();
        endpoint->SetTimeout(3600'000'000);
        endpoint->SetCancel(cancel);
        ASSERT_EQ(endpoint->Connect(BNetAddress("127.0.0.1", peer.Port())), B_OK);
        SecureStream stream(fContext.get(), std::move(endpoint));
        if (handshaken) {
            ASSERT_EQ(stream.Handshake("localhost", peer.Port()), B_OK) << stream.FailureDetail();
            char byte;
            EXPECT_EQ(CancelInsideTheWait(cancel, [&] { return stream.Receive(&byte, 1); }),
                      B_CANCELED);
        } else {
            EXPECT_EQ(CancelInsideTheWait(
                          cancel, [&] { return stream.Handshake("localhost", peer.Port()); }),
                      B_ERROR);
            EXPECT_EQ(stream.GetFailure(), SecureFailure::kCanceled);
        }
        stream.Close();
    }
}

TEST_F(SecureStreamWithServer, ClosingAlertEndsTheStreamAndSessionsResumePerServerName) {
    const struct {
        const char* name;
        bool resumed;
    } handshakes[] = {
        {"localhost", false}, {"localhost", true}, {"127.0.0.1", false}, {"127.0.0.1", true}};
    for (const auto& handshake : handshakes) {
        bool resumed = !handshake.resumed;
        EXPECT_EQ(Greeting(handshake.name, &resumed), "hello") << handshake.name;
        EXPECT_EQ(resumed, handshake.resumed) << handshake.name;
    }
}

TEST_F(SecureStreamWithServer, SendAfterThePeerClosedFailsWithoutSignal) {
    Peer server = GreetingServer(&fTls, false);
    std::unique_ptr<SecureStream> stream = Connected(fContext.get(), server.Port(), 10'000'000);
    ASSERT_EQ(stream->Handshake("localhost", server.Port()), B_OK);
    char buffer[16];
    while (stream->Receive(buffer, sizeof(buffer)) > 0) {
    }
    // The server has closed the connection: sends meet its reset.
    const std::string block(65536, 'z');
    int32 result = 0;
    for (int i = 0; i < 100 && result >= 0; i++) result = stream->Send(block.data(), block.size());
    EXPECT_LT(result, 0);
}

}  // namespace
