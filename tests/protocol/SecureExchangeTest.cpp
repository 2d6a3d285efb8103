/*
 * Runs journal exchanges over TLS against a local test server and checks both ends: the handshakes
 * and request bytes the server recorded, and the reply or alert that reached the host. The fixture
 * starts a server with a trusted certificate and points a RecordingHost at it, and tests that need
 * another certificate or peer set up their own pair. Command blocks go through JournalExchange on
 * a second thread. The server's records can lag behind the reply, so tests wait for the expected
 * number of them before reading any.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "ExchangeAlerts.h"
#include "JournalExchange.h"
#include "JournalTestServer.h"
#include "NetTestSupport.h"
#include "RecordingHost.h"
#include "ResponseBlockManager.h"
#include "TestCertificates.h"

namespace {

using Behaviour = JournalTestServer::Behaviour;
using namespace std::chrono_literals;

// Common start of the certificate and handshake alerts. It ends in a space so that the reason can
// be appended directly.
constexpr char kSecureFailed[] = "Network Error : secure connection failed: ";

// A journal test server speaking HTTPS with one of the throwaway certificates, and a host whose
// exchanges go to it securely under the name "localhost".
class SecureExchangeTest : public testing::Test {
protected:
    // A fatal failure inside StartServer keeps the test body from running, because GoogleTest
    // checks for one after SetUp.
    void SetUp() override { StartServer(fServer, TestCertificates().Trusted(), &fHost); }
    void TearDown() override { fServer.Stop(); }

    // Starts server with pair and points host at it.
    static void StartServer(JournalTestServer& server, const ThrowawayCertificates::Pair& pair,
                            RecordingHost* host, bool resumption = true) {
        std::string error;
        // TLS is set up before Start() so that the first connection already meets it. The port is
        // read after Start(), when the server is listening on it.
        ASSERT_EQ(server.UseTls(pair.certificate, pair.key, resumption, &error), B_OK) << error;
        ASSERT_EQ(server.Start(), B_OK);
        // The name matters as well as the address, since the certificate is checked against
        // "localhost".
        host->serverHost = "localhost:" + std::to_string(server.Port());
        host->serverSecure = true;
    }

    // One exchange of block's request; none after an alert. The limit only turns a hang into
    // a failure.
    static std::string Exchange(RecordingHost& host, CommandBlockManager& block,
                                bool* answered = nullptr) {
        // The lambda holds host and block by reference. That is sound because get() below waits
        // for the thread before this function returns.
        auto future = std::async(std::launch::async, [&] {
            return std::unique_ptr<char[]>(JournalExchange(&host).SendCommand(&block));
        });
        EXPECT_EQ(future.wait_for(120s), std::future_status::ready);
        std::unique_ptr<char[]> reply = future.get();
        // A null reply and an empty one both come back as an empty string, so a caller that must
        // tell them apart passes answered.
        if (answered != nullptr) *answered = reply != nullptr;
        return reply != nullptr ? std::string(reply.get()) : std::string();
    }

    // Builds a new block for each call, so repeated calls send the same request. After an alert
    // the result is empty.
    std::string AskFriends() {
        CommandBlockManager block;
        block.SetValue("mode", "getfriends", false);
        block.SetValue("ver", "1", false);
        return Exchange(fHost, block);
    }

    // One alert whose first line is text; its second names the server it tried.
    static void ExpectOneAlert(const RecordingHost& host, const std::string& text) {
        std::vector<RecordingHost::Alert> alerts = host.Alerts();
        // Fatal, so that alerts[0] is not read from an empty list.
        ASSERT_EQ(alerts.size(), 1u) << text;
        EXPECT_EQ(alerts[0].windowName, "neterror_alert");
        const std::string& shown = alerts[0].text;
        EXPECT_EQ(shown.substr(0, shown.find('\n')), text);
        // The second line has to start exactly where text ends: for a text of 40 characters, the
        // line break is at index 40. The port number itself is not compared.
        EXPECT_EQ(shown.find("\nlocalhost, port "), text.size()) << shown;
        EXPECT_EQ(alerts[0].button, "OK");
    }

    JournalTestServer fServer;
    // Its alerts add up over a whole test, so ExpectOneAlert also proves that the earlier
    // exchanges of that test raised none.
    RecordingHost fHost;
};

TEST_F(SecureExchangeTest, LogOnAndPostTravelInsideTheTunnelByteForByte) {
    // A name is sent as SNI and checked against the certificate; a numeric address is only
    // checked.
    const struct {
        std::string host;
        const char* sentName;
    } cases[] = {{"localhost:" + std::to_string(fServer.Port()), "localhost"},
                 {"127.0.0.1:" + std::to_string(fServer.Port()), ""}};
    // Index into the server's records, which run on across both cases: the first case checks
    // records 0 and 1, the second 2 and 3.
    size_t connections = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        fHost.serverHost = c.host;
        CommandBlockManager login;
        login.SetValue("mode", "login", false);
        login.SetValue("getmoods", "0", false);
        CommandBlockManager post;
        post.SetValue("mode", "postevent", false);
        // The true flag asks for URL encoding, so the comma, spaces and ampersand arrive as %2C,
        // %20 and %26. A bare ampersand would start a new pair.
        post.SetValue("event", "Hello, TLS & all", true);
        for (auto [key, value] : {std::pair{"year", "2024"},
                                  {"mon", "05"},
                                  {"day", "06"},
                                  {"hour", "07"},
                                  {"min", "08"}})
            post.SetValue(key, value, false);
        // The pairs keep the order in which they were set. The user, password and clientversion at
        // the end are not set by this test; they are added on the way out.
        const std::string bodies[] = {
            "mode=login&getmoods=0&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61",
            "mode=postevent&event=Hello%2C%20TLS%20%26%20all&year=2024&mon=05&day=06&hour=07&min=08"
            "&user=demo&password=demo&clientversion=BeOS%2DQuillbeam%2F1%2E61"};
        // The server records a connection when it sees it closed, so each is waited for before
        // the next begins: the records then keep the order of the exchanges.
        size_t recorded = connections;
        for (CommandBlockManager* block : {&login, &post}) {
            ResponseBlockManager reply(Exchange(fHost, *block).c_str());
            EXPECT_STREQ(reply.GetValue("success", false), "OK");
            // Waits for totals of 1 and 2 in the first case and 3 and 4 in the second, which also
            // keeps the indexing below within the records.
            ASSERT_TRUE(fServer.WaitForRequests(++recorded, 60s));
        }
        const std::vector<std::string> requests = fServer.Requests();
        const std::vector<ServerTls::Handshake> handshakes = fServer.Handshakes();
        for (const std::string& body : bodies) {
            // The whole request is compared, so a changed header, header order or body length
            // fails here. The Host line carries the port as well.
            const std::string expected = "POST /cgi-bin/log.cgi HTTP/1.1\r\nHost: " + c.host +
                                         "\r\nContent-length: " + std::to_string(body.size()) +
                                         "\r\nContent-type: application/x-www-form-urlencoded\r\n" +
                                         kRequestTail + body;
            EXPECT_EQ(requests[connections], expected);
            EXPECT_TRUE(handshakes[connections].completed);
            EXPECT_EQ(handshakes[connections].serverName, c.sentName);
            // The fastest key exchange first, whatever the system's configuration prefers.
            EXPECT_EQ(handshakes[connections].offeredGroups,
                      (std::vector<std::string>{"x25519", "secp256r1", "secp384r1"}));
            connections++;
        }
    }
    EXPECT_TRUE(fHost.Alerts().empty());
}

TEST_F(SecureExchangeTest, CertificateProblemsEndInTheirAlertBeforeAnyRequest) {
    const ThrowawayCertificates& certificates = TestCertificates();
    const struct {
        const char* name;
        ThrowawayCertificates::Pair pair;
        // The first line of the alert. The words in parentheses follow OpenSSL's own error text,
        // so they depend on that library.
        std::string alert;
    } cases[] = {
        {"untrusted", certificates.Untrusted(),
         std::string(kSecureFailed) +
             "the server's certificate is not trusted (unable to get local issuer certificate)."},
        {"expired", certificates.Expired(),
         std::string(kSecureFailed) + "the server's certificate has expired."},
        {"for another host", certificates.WrongHost(),
         std::string(kSecureFailed) + "the server's certificate is not for localhost."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each certificate, and a new host so that one alert can be counted for
        // each case.
        JournalTestServer server;
        RecordingHost host;
        StartServer(server, c.pair, &host);
        // Starts as true so that the check below passes only if Exchange has set it to false.
        bool answered = true;
        CommandBlockManager block;
        block.SetValue("mode", "login", false);
        Exchange(host, block, &answered);
        EXPECT_FALSE(answered);
        ExpectOneAlert(host, c.alert);
        // The failed connection is recorded too, with an empty request.
        ASSERT_TRUE(server.WaitForRequests(1, 60s));
        EXPECT_EQ(server.Requests()[0], "") << "no request byte may leave";
        EXPECT_FALSE(server.Handshakes()[0].completed);
    }
}

TEST_F(SecureExchangeTest, PeersThatDoNotSpeakTlsEndInTheHandshakeAlert) {
    // A plain web server answers the secure hello with an error page; a silent peer lets the
    // time-out pass.
    JournalTestServer plain;
    // Started without UseTls, so it answers in plain HTTP.
    ASSERT_EQ(plain.Start(), B_OK);
    Listener silent;
    const struct {
        const char* name;
        uint16 port;
        // Seconds, as text. One second keeps the silent case short, while 30 leaves the plain
        // server time to answer, so that its alert comes from the answer and not from the
        // time-out.
        const char* wait;
        std::string alert;
    } cases[] = {
        {"plain HTTP", plain.Port(), "30",
         std::string(kSecureFailed) + "the handshake failed (wrong version number)."},
        {"silence", silent.Port(), "1",
         std::string(kSecureFailed) + "no answer to the handshake -- timed out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.serverHost = "localhost:" + std::to_string(c.port);
        host.serverSecure = true;
        host.fields.wait = c.wait;
        CommandBlockManager block;
        block.SetValue("mode", "login", false);
        bool answered = true;
        Exchange(host, block, &answered);
        EXPECT_FALSE(answered);
        ExpectOneAlert(host, c.alert);
    }
    ASSERT_TRUE(plain.WaitForRequests(1, 60s));
    // The record need not be empty, because the plain server may have taken in bytes of the secure
    // hello. What counts is that the request was not sent in the clear.
    EXPECT_EQ(plain.Requests()[0].find("POST"), std::string::npos);
}

TEST_F(SecureExchangeTest, SessionsAreResumedAcrossExchangesToTheSameServer) {
    JournalTestServer forgetful;
    RecordingHost forgetfulHost;
    // The false turns resumption off, which makes this server the counterpart to fServer.
    StartServer(forgetful, TestCertificates().Trusted(), &forgetfulHost, false);

    // The rounds alternate between two servers that share the name localhost and differ in port,
    // so an exchange with one comes between two with the other.
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(AskFriends().find("friend_count"), std::string::npos);
        CommandBlockManager block;
        block.SetValue("mode", "getfriends", false);
        EXPECT_NE(Exchange(forgetfulHost, block).find("friend_count"), std::string::npos);
    }
    ASSERT_TRUE(fServer.WaitForRequests(3, 60s));
    ASSERT_TRUE(forgetful.WaitForRequests(3, 60s));
    // The first handshake is a full one because fServer is new in this test and has no earlier
    // session to resume.
    const bool resumed[] = {false, true, true};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(fServer.Handshakes()[i].resumed, resumed[i]) << i;
        // Without this check, a handshake that failed would also pass as not resumed.
        EXPECT_TRUE(forgetful.Handshakes()[i].completed) << i;
        EXPECT_FALSE(forgetful.Handshakes()[i].resumed) << i;
    }
}

TEST_F(SecureExchangeTest, RepliesEndByTheirFramingTheCloseOrTheTimeOut) {
    // With an hour to wait, only the close or the framing can end these exchanges.
    fHost.fields.wait = "3600";
    for (Behaviour behaviour : {Behaviour::kNormal, Behaviour::kCloseWithoutLength,
                                Behaviour::kKeepAlive, Behaviour::kChunked, Behaviour::kSlow}) {
        SCOPED_TRACE(int(behaviour));
        // Queued before the request, as it applies to the next connection.
        fServer.QueueBehaviour(behaviour);
        ResponseBlockManager reply(AskFriends().c_str());
        EXPECT_STREQ(reply.GetValue("friend_2_user", false), "bob");
    }
    EXPECT_TRUE(fHost.Alerts().empty());

    fServer.QueueBehaviour(Behaviour::kFlood);
    // The part received up to the cap is returned and not dropped. The comparison allows for a
    // last read that goes past the cap.
    EXPECT_GE(AskFriends().size(), JournalExchange::kMaxReplySize);

    // Shortened only now, since a one-second wait could have cut off the slow reply above.
    fHost.fields.wait = "1";
    fServer.QueueBehaviour(Behaviour::kSilence);
    bool answered = true;
    CommandBlockManager block;
    block.SetValue("mode", "getfriends", false);
    Exchange(fHost, block, &answered);
    EXPECT_FALSE(answered);
    ExpectOneAlert(fHost, kNoAnswer);
}

TEST_F(SecureExchangeTest, ErrorStatusInsideTheTunnelShowsItsAlert) {
    // The length matches "busy", so the reply is whole and the alert can only be due to its
    // status.
    fServer.QueueRawReply("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy");
    bool answered = true;
    CommandBlockManager block;
    block.SetValue("mode", "login", false);
    Exchange(fHost, block, &answered);
    EXPECT_FALSE(answered);
    ExpectOneAlert(fHost,
                   "Network Error : the server answered \"HTTP/1.1 503 Service Unavailable\".");
}

}  // namespace
