/*
 * Checks address look-up and TCP endpoints over loopback, with the test itself holding the other
 * end. Typically an endpoint connects to a Listener's port, the test takes the accepted descriptor
 * and drives it with plain send, recv and close, then compares the endpoint's return value with
 * Error() and ErrorStr(). A wait ends through the peer, the endpoint's time-out or a NetCancel,
 * and a cancel that has fired stays fired. Time-out and cancel are therefore set before the call
 * they are to govern.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BNetEndpoint.h"
#include "FreePort.h"
#include "NetCancel.h"
#include "NetTestSupport.h"

namespace {

TEST(BNetAddress, ResolvesNumericAndLocalNames) {
    for (const char* host : {"127.0.0.1", "localhost", "::1"}) {
        BNetAddress address(host, 80);
        EXPECT_EQ(address.InitCheck(), B_OK) << host;
        EXPECT_FALSE(address.Entries().empty()) << host;
        char name[64];
        uint16 port = 0;
        EXPECT_EQ(address.GetAddr(name, sizeof(name), &port), B_OK);
        // The name comes back as it was given: "localhost" stays "localhost" and does not turn
        // into a numeric address.
        EXPECT_STREQ(name, host);
        EXPECT_EQ(port, 80);
        EXPECT_STREQ(address.ErrorStr(), "");
    }
}

// The reserved ending counts in capitals, with a trailing dot and as the whole name. An empty or
// null host is a bad value instead, with a text of its own.
TEST(BNetAddress, ReservedInvalidNamesAndEmptyHostsNeverResolve) {
    const struct {
        const char* host;
        status_t status;
        const char* why;
    } cases[] = {
        {"nohost.invalid", B_NAME_NOT_FOUND, "Name or service not known"},
        {"a.b.INVALID.", B_NAME_NOT_FOUND, "Name or service not known"},
        {"invalid", B_NAME_NOT_FOUND, "Name or service not known"},
        {"", B_BAD_VALUE, "no host name given"},
        {nullptr, B_BAD_VALUE, "no host name given"},
    };
    for (const auto& c : cases) {
        BNetAddress address;
        EXPECT_EQ(address.SetTo(c.host, 80), c.status) << (c.host ? c.host : "null");
        EXPECT_STREQ(address.ErrorStr(), c.why);
        EXPECT_TRUE(address.Entries().empty());
        BNetEndpoint endpoint;
        // Connect hands on the status of an address that failed, so a caller who skipped InitCheck
        // still learns the reason.
        EXPECT_EQ(endpoint.Connect(address), c.status);
    }
}

TEST(BNetEndpoint, ExchangesBytesWithAPeer) {
    Listener listener;
    BNetEndpoint endpoint;
    ASSERT_EQ(endpoint.InitCheck(), B_OK);
    // "localhost" may resolve to ::1 first, where nothing listens; the next address is tried.
    ASSERT_EQ(endpoint.Connect(BNetAddress("localhost", listener.Port())), B_OK);
    int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    const std::string big(300000, 'q');
    // Sent from a second thread: 300000 bytes may not fit the socket buffers, and a Send waiting
    // for room would never end if this thread were not reading.
    auto sent =
        std::async(std::launch::async, [&] { return endpoint.Send(big.data(), big.size()); });
    std::string arrived;
    char buffer[65536];
    // TCP keeps no message boundaries. With at most 65536 bytes a call, this takes five calls or
    // more.
    while (arrived.size() < big.size()) {
        ssize_t count = recv(peer, buffer, sizeof(buffer), 0);
        ASSERT_GT(count, 0);
        arrived.append(buffer, size_t(count));
    }
    // Send reports the full size, even where the socket took the data in pieces.
    EXPECT_EQ(sent.get(), int32(big.size()));
    EXPECT_EQ(arrived, big);

    ASSERT_EQ(send(peer, "hello", 5, 0), 5);
    // Smaller than the five bytes sent, so one Receive cannot bring them all; it may give one to
    // three.
    char reply[3];
    int32 first = endpoint.Receive(reply, sizeof(reply));
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 3);
    // Closed with bytes still unread: the endpoint must deliver those before it reports the end.
    close(peer);
    std::string rest(reply, size_t(first));
    // Only 0 ends the loop; a negative count is true here and is caught by the assertion inside.
    while (int32 count = endpoint.Receive(reply, sizeof(reply))) {
        ASSERT_GT(count, 0);
        rest.append(reply, size_t(count));
    }
    EXPECT_EQ(rest, "hello");
    // The end of the stream is no error.
    EXPECT_EQ(endpoint.Error(), 0);
    EXPECT_STREQ(endpoint.ErrorStr(), "");
}

TEST(BNetEndpoint, SilentPeerMakesReceiveReturnZeroAfterTheTimeOut) {
    // Zero and negative values are raised to kMinimalTimeout, so they mean neither an endless wait
    // nor none; 200'000 microseconds, 0.2 seconds, is kept as it is.
    for (bigtime_t timeout : {bigtime_t(200'000), bigtime_t(0), bigtime_t(-5)}) {
        Listener listener;
        BNetEndpoint endpoint;
        endpoint.SetTimeout(timeout);
        EXPECT_EQ(endpoint.Timeout(), timeout > 0 ? timeout : BNetEndpoint::kMinimalTimeout);
        ASSERT_EQ(endpoint.Connect(BNetAddress("127.0.0.1", listener.Port())), B_OK);
        // Accepted and held open, so that Receive meets silence and not the end of the stream.
        int peer = listener.Accept();
        char byte;
        EXPECT_EQ(Bounded([&] { return endpoint.Receive(&byte, 1); }), 0) << timeout;
        // Receive gives 0 both here and at the end of the stream. Only Error() tells them apart:
        // ETIMEDOUT here, 0 there.
        EXPECT_EQ(endpoint.Error(), ETIMEDOUT);
        EXPECT_STREQ(endpoint.ErrorStr(), "Connection timed out");
        close(peer);
    }
}

TEST(BNetEndpoint, ConnectFailsWhereNothingListens) {
    // One endpoint serves all three attempts, so each failure must leave it able to connect again.
    BNetEndpoint endpoint;
    EXPECT_NE(endpoint.Connect(BNetAddress("127.0.0.1", FreePort())), B_OK);
    EXPECT_STREQ(endpoint.ErrorStr(), "Connection refused");
    EXPECT_NE(endpoint.Connect(BNetAddress("127.0.0.1", 0)), B_OK);
    // The endpoint stays usable for another try.
    Listener listener;
    EXPECT_EQ(endpoint.Connect(BNetAddress("127.0.0.1", listener.Port())), B_OK);
}

TEST(BNetEndpoint, ConnectGivesUpAfterTheTimeOutWhenTheListenerNeverAnswers) {
    // A listener that never accepts and has no room left in its queue drops further handshakes.
    Listener listener(0);
    std::vector<std::unique_ptr<BNetEndpoint>> endpoints;
    status_t status = B_OK;
    // How many connections the queue takes is not fixed, so the first attempts may succeed. The
    // loop stops at the first time-out; eight attempts of 0.2 seconds each wait 1.6 seconds at
    // most.
    for (int i = 0; i < 8 && status != B_TIMED_OUT; i++) {
        auto endpoint = std::make_unique<BNetEndpoint>();
        endpoint->SetTimeout(200'000);
        status =
            Bounded([&] { return endpoint->Connect(BNetAddress("127.0.0.1", listener.Port())); });
        endpoints.push_back(std::move(endpoint));
    }
    EXPECT_EQ(status, B_TIMED_OUT);
    // The last endpoint kept is the one whose Connect ended the loop.
    EXPECT_EQ(endpoints.back()->Error(), ETIMEDOUT);
}

TEST(BNetEndpoint, FailedCreationIsReportedByInitCheck) {
    BNetEndpoint endpoint(-1);
    EXPECT_NE(endpoint.InitCheck(), B_OK);
    EXPECT_EQ(endpoint.Error(), EINVAL);
    EXPECT_NE(endpoint.Connect(BNetAddress("127.0.0.1", 80)), B_OK);
    char byte;
    // Negative and not 0, which would read as a time-out or the end of the stream.
    EXPECT_LT(endpoint.Receive(&byte, 1), 0);
}

TEST(BNetEndpoint, SendAfterThePeerClosedFailsWithoutSignal) {
    Listener listener;
    BNetEndpoint endpoint;
    ASSERT_EQ(endpoint.Connect(BNetAddress("127.0.0.1", listener.Port())), B_OK);
    close(listener.Accept());
    const std::string block(65536, 'z');
    // Not negative, so that the loop starts. It ends at the first failure or after 100 blocks,
    // 6553600 bytes.
    int32 result = 0;
    // The first sends may still be buffered; a later one meets the reset.
    for (int i = 0; i < 100 && result >= 0; i++) result = endpoint.Send(block.data(), block.size());
    // Getting here also shows that no SIGPIPE ended the process, as it would by default on a write
    // to a broken connection.
    EXPECT_LT(result, 0);
    // Which of the two comes depends on whether the send meets the reset itself or a connection
    // already known to be broken.
    EXPECT_TRUE(endpoint.Error() == EPIPE || endpoint.Error() == ECONNRESET) << endpoint.Error();
}

// With an hour to wait, only the cancel can end these waits.
TEST(BNetEndpoint, ACancelEndsConnectSendAndReceiveWaitsAtOnce) {
    // In microseconds, like every time-out here: 3600 seconds.
    constexpr bigtime_t kHour = 3600'000'000;
    {
        // A listener that never accepts and has no room left drops further handshakes.
        Listener full(0);
        std::vector<std::unique_ptr<BNetEndpoint>> filling;
        // These only fill the queue. Some may time out once it is full, so their results are not
        // checked.
        for (int i = 0; i < 4; i++) {
            filling.push_back(std::make_unique<BNetEndpoint>());
            filling.back()->SetTimeout(200'000);
            filling.back()->Connect(BNetAddress("127.0.0.1", full.Port()));
        }
        auto cancel = std::make_shared<NetCancel>();
        BNetEndpoint endpoint;
        endpoint.SetTimeout(kHour);
        endpoint.SetCancel(cancel);
        EXPECT_EQ(
            CancelInsideTheWait(
                cancel, [&] { return endpoint.Connect(BNetAddress("127.0.0.1", full.Port())); }),
            B_CANCELED);
    }
    for (const char* direction : {"send", "receive"}) {
        SCOPED_TRACE(direction);
        Listener listener;
        // A new one for each direction, since a fired cancel would already refuse the Connect
        // below.
        auto cancel = std::make_shared<NetCancel>();
        BNetEndpoint endpoint;
        endpoint.SetTimeout(kHour);
        endpoint.SetCancel(cancel);
        ASSERT_EQ(endpoint.Connect(BNetAddress("127.0.0.1", listener.Port())), B_OK);
        // The peer never reads nor writes: a large send fills the buffers and waits.
        int peer = listener.Accept();
        // 64 MiB, meant to be far more than the socket buffers hold, so that Send is still waiting
        // when the cancel comes.
        const std::string big(64 * 1024 * 1024, 'x');
        char byte;
        // Send and Receive return B_CANCELED in place of a byte count, so one status_t serves
        // both.
        status_t status = CancelInsideTheWait(cancel, [&]() -> status_t {
            if (std::string(direction) == "send") return endpoint.Send(big.data(), big.size());
            return endpoint.Receive(&byte, 1);
        });
        EXPECT_EQ(status, B_CANCELED);
        close(peer);
    }
}

TEST(BNetEndpoint, AfterACancelEveryWaitFailsAtOnce) {
    Listener listener;
    auto cancel = std::make_shared<NetCancel>();
    BNetEndpoint connected;
    ASSERT_EQ(connected.Connect(BNetAddress("127.0.0.1", listener.Port())), B_OK);
    int peer = listener.Accept();
    // Data waiting to be read makes no difference.
    ASSERT_EQ(send(peer, "hello", 5, 0), 5);
    // Attached only after Connect, because the rest of the test needs a connection that was made
    // normally.
    connected.SetCancel(cancel);
    cancel->Cancel();
    // Cancelling twice is allowed and changes nothing.
    cancel->Cancel();
    EXPECT_TRUE(cancel->IsCanceled());
    char buffer[8];
    EXPECT_EQ(connected.Receive(buffer, sizeof(buffer)), B_CANCELED);
    EXPECT_EQ(connected.Send("x", 1), B_CANCELED);
    BNetEndpoint fresh;
    fresh.SetCancel(cancel);
    // The listener is there and listening, so the refusal comes from the cancel alone.
    EXPECT_EQ(fresh.Connect(BNetAddress("127.0.0.1", listener.Port())), B_CANCELED);
    close(peer);
}

}  // namespace
