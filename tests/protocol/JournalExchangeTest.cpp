#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CompressedBody.h"
#include "ExchangeAlerts.h"
#include "FreePort.h"
#include "JournalExchange.h"
#include "JournalTestServer.h"
#include "KeptConnections.h"
#include "NetTestSupport.h"
#include "RecordingHost.h"
#include "ResponseBlockManager.h"
#include "TestNameServer.h"
#include "ThreadNames.h"

namespace {

using Behaviour = JournalTestServer::Behaviour;
using namespace std::chrono_literals;

class JournalExchangeTest : public testing::Test {
protected:
    void SetUp() override {
        // The server must be running before its address is asked for, since the port is known only
        // then.
        ASSERT_EQ(fServer.Start(), B_OK);
        fHost.serverHost = ServerAddress();
    }
    void TearDown() override { fServer.Stop(); }

    std::string ServerAddress() const { return "127.0.0.1:" + std::to_string(fServer.Port()); }

    // One exchange of a "getfriends" request. A reply that is read to the time-out is bounded
    // by that; the limit here only turns a hang into a failure, after which stopping the server
    // ends the exchange.
    std::string Exchange(bool* answered = nullptr) {
        // Runs on a thread of its own so that the wait below can give up on it.
        auto future = std::async(std::launch::async, [this] {
            CommandBlockManager block;
            block.SetValue("mode", "getfriends", false);
            block.SetValue("ver", "1", false);
            std::unique_ptr<char[]> reply(JournalExchange(&fHost).SendCommand(&block));
            return reply;
        });
        if (future.wait_for(120s) != std::future_status::ready) {
            ADD_FAILURE() << "the exchange did not end";
            // The future is still waited for after this, so the server has to go first or a hang
            // would last.
            fServer.Stop();
        }
        std::unique_ptr<char[]> reply = future.get();
        // The returned string is empty both for no reply and for an empty one; answered tells the
        // two apart.
        if (answered != nullptr) *answered = reply != nullptr;
        return reply != nullptr ? std::string(reply.get()) : std::string();
    }

    // One alert whose first line is text and whose second line, when given, is detail.
    static void ExpectOneAlert(const RecordingHost& host, const char* text,
                               const std::string& detail = "") {
        std::vector<RecordingHost::Alert> alerts = host.Alerts();
        ASSERT_EQ(alerts.size(), 1u) << text;
        EXPECT_EQ(alerts[0].windowName, "neterror_alert");
        const std::string& shown = alerts[0].text;
        EXPECT_EQ(shown.substr(0, shown.find('\n')), text);
        if (!detail.empty()) {
            EXPECT_EQ(shown, std::string(text) + "\n" + detail);
        }
        EXPECT_EQ(alerts[0].button, "OK");
    }

    // The fixed friends answer of the test server. Finding the last pair as well as the first
    // shows that the reply was neither cut nor shifted.
    static void ExpectFriends(const std::string& reply) {
        ResponseBlockManager pairs(reply.c_str());
        EXPECT_STREQ(pairs.GetValue("success", false), "OK") << reply;
        EXPECT_STREQ(pairs.GetValue("friend_count", false), "2") << reply;
        EXPECT_STREQ(pairs.GetValue("friend_2_user", false), "bob") << reply;
    }

    JournalTestServer fServer;
    RecordingHost fHost;
};

TEST_F(JournalExchangeTest, DirectRequestIsSentByteForByte) {
    JournalAccount account = JournalAccount::Demo();
    account.user = "kim lee";
    account.password = "p&ss=w%rd+";
    JournalTestServer server(account);
    ASSERT_EQ(server.Start(), B_OK);
    fHost.serverHost = "127.0.0.1:" + std::to_string(server.Port());
    fHost.user = account.user;
    fHost.password = account.password;

    CommandBlockManager block;
    block.SetValue("mode", "getfriends", false);
    block.SetValue("user", "caller set this", false);
    block.SetValue("ver", "1", false);
    std::unique_ptr<char[]> reply(JournalExchange(&fHost).SendCommand(&block));
    ASSERT_NE(reply, nullptr);
    ResponseBlockManager pairs(reply.get());
    EXPECT_STREQ(pairs.GetValue("success", false), "OK");

    const std::string body =
        "mode=getfriends&ver=1&user=kim%20lee&password=p%26ss%3Dw%25rd%2B"
        "&clientversion=BeOS%2DQuillbeam%2F1%2E61";
    const std::string expected = "POST /cgi-bin/log.cgi HTTP/1.1\r\nHost: " + fHost.serverHost +
                                 "\r\nContent-length: " + std::to_string(body.size()) +
                                 "\r\nContent-type: application/x-www-form-urlencoded\r\n" +
                                 kRequestTail + body;
    ASSERT_TRUE(server.WaitForRequests(1, 60s));
    EXPECT_EQ(server.Requests()[0], expected);
}

TEST_F(JournalExchangeTest, ProxiedRequestNamesTheFullLocationAndGoesToTheProxyPort) {
    // The test server stands in for the proxy; the port text keeps only its low 16 bits.
    fHost.useProxy = true;
    fHost.serverHost = "www.dayleaf.com";
    fHost.fields = {"127.0.0.1", std::to_string(fServer.Port() + 65536), "10"};
    ExpectFriends(Exchange());

    CommandBlockManager block;
    block.SetValue("mode", "getfriends", false);
    block.SetValue("ver", "1", false);
    std::unique_ptr<char[]> request(JournalExchange(&fHost).FormatCommand(&block));
    ASSERT_TRUE(fServer.WaitForRequests(1, 60s));
    EXPECT_EQ(fServer.Requests()[0], std::string(request.get()));
    EXPECT_EQ(std::string(request.get())
                  .rfind("POST http://www.dayleaf.com/cgi-bin/log.cgi "
                         "HTTP/1.1\r\nHost: www.dayleaf.com\r\n",
                         0),
              0u)
        << request.get();
}

TEST_F(JournalExchangeTest, EachFailureShowsItsAlertAndGivesNone) {
    struct Case {
        const char* name;
        std::string serverHost;
        bool reachesServer;
        Behaviour behaviour;
        const char* wait;
        const char* alert;
        std::string detail;  // the second line: where it went and why it failed there
    };
    const uint16 freePort = FreePort();
    const std::string server = "127.0.0.1, port " + std::to_string(fServer.Port());
    const Case cases[] = {
        {"nothing listening", "127.0.0.1:" + std::to_string(freePort), false, Behaviour::kNormal,
         "5", kCantConnect,
         "127.0.0.1, port " + std::to_string(freePort) + ": Connection refused."},
        {"name does not resolve", "journal.nohost.invalid", false, Behaviour::kNormal, "5",
         kCantConnect, "journal.nohost.invalid, port 80: Name or service not known."},
        {"silence", ServerAddress(), true, Behaviour::kSilence, "1", kNoAnswer,
         server + ": no answer within 1 second."},
        {"silence with a time-out of 0", ServerAddress(), true, Behaviour::kSilence, "", kNoAnswer,
         server + ": no answer within 1 second."},
        // A first byte starts the answer, whose framing then promises more than comes.
        {"one byte then silence", ServerAddress(), true, Behaviour::kOneByteThenSilence, "1",
         kIncompleteAnswer, server + ": the rest did not come within 1 second."},
        {"closed without a byte", ServerAddress(), true, Behaviour::kCloseWithoutAnswer, "10",
         kClosedBeforeAnswer, server + ": the connection was closed without an answer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.serverHost = c.serverHost;
        host.fields.wait = c.wait;
        if (c.reachesServer) fServer.QueueBehaviour(c.behaviour);
        CommandBlockManager block;
        block.SetValue("mode", "getfriends", false);
        auto future = std::async(std::launch::async,
                                 [&] { return JournalExchange(&host).SendCommand(&block); });
        ASSERT_EQ(future.wait_for(120s), std::future_status::ready);
        EXPECT_EQ(std::unique_ptr<char[]>(future.get()), nullptr);
        ExpectOneAlert(host, c.alert, c.detail);
    }
}

// An answer that has begun but does not reach its announced end is given up, not returned in part.
// In the first case "success\nOK\n" is 11 bytes of the 500 promised. The chunked case lacks the
// closing chunk of size 0, and the third stops within a header name. In the last the connection
// stays open, so the time-out of 1 second ends it.
TEST_F(JournalExchangeTest, RepliesCutShortEndInTheIncompleteAlert) {
    const std::string server = "127.0.0.1, port " + std::to_string(fServer.Port());
    const struct {
        const char* name;
        std::string reply;
        bool thenClose;
        std::string detail;
    } cases[] = {
        {"Content-Length body", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nsuccess\nOK\n", true,
         server + ": the connection closed after 11 of the 500 bytes announced."},
        {"chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\nsuccess\r\n",
         true, server + ": the connection closed before the answer's end."},
        {"header block", "HTTP/1.1 200 OK\r\nContent-Le", true,
         server + ": the connection closed before the answer's end."},
        {"silence after part of the body",
         "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nsuccess\nOK\nname\n", false,
         server + ": the rest did not come within 1 second."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.serverHost = ServerAddress();
        host.fields.wait = "1";
        fServer.QueueRawReply(c.reply, c.thenClose);
        CommandBlockManager block;
        block.SetValue("mode", "login", false);
        EXPECT_EQ(std::unique_ptr<char[]>(JournalExchange(&host).SendCommand(&block)), nullptr);
        ExpectOneAlert(host, kIncompleteAnswer, c.detail);
    }
    // Single bytes within an answer are pieces of it, not the end of the exchange.
    fServer.SetSlowPause(5ms);
    // The same server and a reply in small pieces: this one is complete, so it must come back
    // without an alert.
    fServer.QueueBehaviour(Behaviour::kTrickle);
    ExpectFriends(Exchange());
    EXPECT_TRUE(fHost.Alerts().empty());
}

// What quitting does to the exchanges in flight, on any thread: they end at once, silently.
TEST_F(JournalExchangeTest, ACancelledExchangeEndsWithoutAnAlertAndGivesNone) {
    fHost.cancel = std::make_shared<NetCancel>();
    // With an hour to wait, the time-out cannot be what ends these exchanges.
    fHost.fields.wait = "3600";
    fServer.SetDefaultBehaviour(Behaviour::kSilence);
    std::vector<std::future<std::string>> exchanges;
    for (int i = 0; i < 3; i++)
        exchanges.push_back(std::async(std::launch::async, [this] { return Exchange(); }));
    // Once connected, each exchange waits to send or for an answer that never comes; the cancel
    // reaches either wait.
    for (int i = 0; i < 60000 && fServer.ConnectionsAccepted() < 3; i++)
        std::this_thread::sleep_for(1ms);
    // Cancelling before all three have connected would test the refusal to start, not the end of a
    // wait.
    ASSERT_EQ(fServer.ConnectionsAccepted(), 3u);
    fHost.cancel->Cancel();
    for (auto& exchange : exchanges) EXPECT_EQ(exchange.get(), "");
    // A later exchange does not even connect.
    const size_t accepted = fServer.ConnectionsAccepted();
    // Starts as true, so that false afterwards must have been set by the exchange.
    bool answered = true;
    Exchange(&answered);
    EXPECT_FALSE(answered);
    // The count is unchanged, so the exchange gave up before connecting and not after.
    EXPECT_EQ(fServer.ConnectionsAccepted(), accepted);
    EXPECT_TRUE(fHost.Alerts().empty());
}

// Names go to a name server of the test's own. An answered lookup leads to the server; a failed
// one says why in the resolver's words; a quit that comes while the server's name or the proxy's
// is still being looked up ends those exchanges there, silently.
TEST_F(JournalExchangeTest, HostNameLookupsFailInTheResolversWordsAndEndWithTheCancel) {
    using Answer = TestNameServer::Answer;
    TestNameServer names;
    // Without the name server the lookups would go elsewhere, so the test is skipped, not failed.
    if (!names.WhyNotRunning().empty()) GTEST_SKIP() << names.WhyNotRunning();
    names.SetAnswer("journal.quillbeam.test", Answer::kLoopback);
    names.SetAnswer("failing.quillbeam.test", Answer::kServerFailure);
    names.SetAnswer("hangs.quillbeam.test", Answer::kSilence);
    names.SetAnswer("proxy.hangs.quillbeam.test", Answer::kSilence);
    auto cancel = std::make_shared<NetCancel>();
    fHost.cancel = cancel;
    fHost.serverHost = "journal.quillbeam.test:" + std::to_string(fServer.Port());
    ExpectFriends(Exchange());
    fHost.serverHost = "failing.quillbeam.test";
    Exchange();
    // One alert in all, so the answered lookup before it left none.
    ExpectOneAlert(fHost, kCantConnect,
                   "failing.quillbeam.test, port 80: Temporary failure in name resolution.");

    // These hosts are declared before the futures and so outlive them. A future from std::async
    // waits for its thread when it is destroyed, so no thread is left with a dead host, even if an
    // assertion leaves the test early.
    RecordingHost direct;
    direct.serverHost = "hangs.quillbeam.test";
    RecordingHost proxied;
    proxied.useProxy = true;
    // The server's own name is not looked up here; through a proxy, the name to resolve is the
    // proxy's.
    proxied.fields = {"proxy.hangs.quillbeam.test", "3128", "3600"};
    std::vector<std::future<char*>> exchanges;
    for (RecordingHost* host : {&direct, &proxied}) {
        host->cancel = cancel;
        exchanges.push_back(std::async(std::launch::async, [host] {
            CommandBlockManager block;
            block.SetValue("mode", "getfriends", false);
            return JournalExchange(host).SendCommand(&block);
        }));
    }
    // Both queries must have reached the name server, or the cancel could come before the lookups
    // begin and prove nothing about them.
    ASSERT_TRUE(names.WaitForQueries("hangs.quillbeam.test"));
    ASSERT_TRUE(names.WaitForQueries("proxy.hangs.quillbeam.test"));
    cancel->Cancel();
    for (auto& exchange : exchanges) {
        // Well short of the resolver's first try (30 s), which it would repeat five times.
        if (exchange.wait_for(10s) != std::future_status::ready) {
            // Answering lets the lookups end. Without this, the futures would hold up the test on
            // its way out.
            names.SetAnswer("hangs.quillbeam.test", Answer::kNoSuchName);
            names.SetAnswer("proxy.hangs.quillbeam.test", Answer::kNoSuchName);
            FAIL() << "the cancel did not end the lookup";
        }
        EXPECT_EQ(std::unique_ptr<char[]>(exchange.get()), nullptr);
    }
    EXPECT_TRUE(direct.Alerts().empty());
    EXPECT_TRUE(proxied.Alerts().empty());
    // A lookup can go on in its own thread after the exchange has returned. The answers let it
    // finish, and the check below waits until no such thread is left to run into the next test.
    names.SetAnswer("hangs.quillbeam.test", Answer::kNoSuchName);
    names.SetAnswer("proxy.hangs.quillbeam.test", Answer::kNoSuchName);
    EXPECT_TRUE(WaitForNoThreadNamed("host lookup"));
}

TEST_F(JournalExchangeTest, AnswersOtherThanSuccessShowTheirStatusLine) {
    const std::string at = "\n127.0.0.1, port " + std::to_string(fServer.Port()) + ".";
    const std::string hint = at + "\n" + kSecureHint;
    const struct {
        std::string reply;
        bool viaProxy;
        const char* alert;
        std::string rest;  // what follows the first line
    } cases[] = {
        {"HTTP/1.1 301 Moved Permanently\r\nLocation: https://www.dayleaf.com/cgi-bin/log.cgi"
         "\r\nContent-Length: 0\r\n\r\n",
         false,
         "Network Error : the server answered \"HTTP/1.1 301 Moved Permanently\", which points to "
         "https://www.dayleaf.com/cgi-bin/log.cgi.",
         hint},
        {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 21\r\n\r\nsuccess\nOK\nerrmsg\nx\n",
         false, "Network Error : the server answered \"HTTP/1.1 500 Internal Server Error\".", at},
        // What a peer sends is shown on one line of UTF-8 and cut short.
        {"HTTP/1.0 404 Not\tFound \xc3\xa9\xc3(\xe2\x82\r\nLocation: /x\x1b[2J" +
             std::string(300, 'y') + "\r\n\r\n",
         false,
         "Network Error : the server answered \"HTTP/1.0 404 Not?Found \xc3\xa9?(??\", which "
         "points "
         "to /x?[2J",
         at},
        // A plain request to a TLS port, in the words web servers use.
        {"HTTP/1.1 400 Bad Request\r\nContent-Length: 52\r\n\r\n"
         "<h1>The plain HTTP request was sent to HTTPS port</h1>",
         false, "Network Error : the server answered \"HTTP/1.1 400 Bad Request\".", hint},
        // Through the proxy, what the proxy says of its own is the proxy's.
        {"HTTP/1.1 503 Service Unavailable\r\nX-Squid-Error: ERR_CONNECT_FAIL 111\r\n"
         "Content-Length: 0\r\n\r\n",
         true,
         "Network Error : the proxy answered 503 \"ERR_CONNECT_FAIL 111\" for the journal server "
         "www.dayleaf.com:80.",
         at},
        {"HTTP/1.0 502 Bad Gateway\r\n\r\n", true,
         "Network Error : the proxy answered 502 \"Bad Gateway\" for the journal server "
         "www.dayleaf.com:80.",
         at},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", true,
         "Network Error : the server answered \"HTTP/1.1 404 Not Found\".", at},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        RecordingHost host;
        host.serverHost = ServerAddress();
        if (c.viaProxy) {
            // The test server stands in for the proxy.
            host.useProxy = true;
            host.serverHost = "www.dayleaf.com";
            host.fields = {"127.0.0.1", std::to_string(fServer.Port()), "10"};
        }
        fServer.QueueRawReply(c.reply);
        CommandBlockManager block;
        block.SetValue("mode", "login", false);
        EXPECT_EQ(std::unique_ptr<char[]>(JournalExchange(&host).SendCommand(&block)), nullptr);
        std::vector<RecordingHost::Alert> alerts = host.Alerts();
        ASSERT_EQ(alerts.size(), 1u);
        const std::string& shown = alerts[0].text;
        EXPECT_EQ(shown.rfind(c.alert, 0), 0u) << shown;
        EXPECT_LE(shown.find('\n'), 300u);
        EXPECT_EQ(shown.substr(shown.find('\n')), c.rest);
    }
}

// A plain exchange's 400 from the TLS port hints at the box even when it says nothing more.
TEST(ExchangeAlerts, PlainRequestRefusedOnTheSecurePortHintsAtTheBox) {
    ExchangeFailure failure(ExchangeFailure::Kind::kStatus);
    failure.statusLine = "HTTP/1.1 400 Bad Request";
    failure.host = failure.serverName = "journal.example";
    failure.port = failure.serverPort = 443;
    EXPECT_EQ(AlertText(failure),
              "Network Error : the server answered \"HTTP/1.1 400 Bad Request\".\n"
              "journal.example, port 443.\n" +
                  std::string(kSecureHint));
    failure.secureExchange = true;
    EXPECT_EQ(AlertText(failure).find(kSecureHint), std::string::npos);
}

// A gateway's status is the proxy's only on a plain exchange; inside a tunnel the server speaks.
TEST(ExchangeAlerts, InsideATunnelEveryAnswerIsTheServers) {
    ExchangeFailure failure(ExchangeFailure::Kind::kStatus);
    failure.statusLine = "HTTP/1.1 502 Bad Gateway";
    failure.viaProxy = true;
    failure.serverName = "journal.example";
    failure.serverPort = 443;
    failure.secureExchange = true;
    EXPECT_EQ(AlertText(failure),
              "Network Error : the server answered \"HTTP/1.1 502 Bad Gateway\".");
    failure.secureExchange = false;
    EXPECT_EQ(AlertText(failure),
              "Network Error : the proxy answered 502 \"Bad Gateway\" for the "
              "journal server journal.example:443.");
}

// The path is brought into a form fit for the request line: a missing slash is put in front, and
// an empty path becomes "/". A space, carriage return or line feed is percent-encoded, so the text
// "X: 1" stays in the target and cannot start a header line. The "?" and "=" of a query are kept.
TEST_F(JournalExchangeTest, PathSettingIsTheRequestTarget) {
    const struct {
        const char* path;
        const char* requestLine;
    } cases[] = {
        {"/cgi-bin/log.cgi", "POST /cgi-bin/log.cgi HTTP/1.1\r\n"},
        {"/interface/flat", "POST /interface/flat HTTP/1.1\r\n"},
        {"journal/flat?x=1", "POST /journal/flat?x=1 HTTP/1.1\r\n"},
        {"", "POST / HTTP/1.1\r\n"},
        {"/a b\r\nX: 1", "POST /a%20b%0D%0AX:%201 HTTP/1.1\r\n"},
    };
    size_t requests = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        fHost.serverPath = c.path;
        ExpectFriends(Exchange());
        // The server keeps the requests of all cases, so the number to wait for grows by one each
        // round and the newest is the last.
        ASSERT_TRUE(fServer.WaitForRequests(++requests, 60s));
        EXPECT_EQ(fServer.Requests().back().rfind(c.requestLine, 0), 0u)
            << fServer.Requests().back();
    }
    // Through the proxy the full location carries the same target.
    fHost.serverPath = "journal/flat";
    fHost.useProxy = true;
    fHost.fields.address = "127.0.0.1";
    fHost.fields.port = std::to_string(fServer.Port());
    CommandBlockManager block;
    // Formatting alone is enough here; nothing is sent, and an empty block will do.
    std::unique_ptr<char[]> request(JournalExchange(&fHost).FormatCommand(&block));
    EXPECT_EQ(std::string(request.get())
                  .rfind("POST http://" + ServerAddress() + "/journal/flat HTTP/1.1\r\n", 0),
              0u);
}

// Web servers refuse a bare IPv6 address as the host; in brackets it is one.
TEST_F(JournalExchangeTest, BareIpv6HostIsBracketedInTheHostAndTheProxyRequestLine) {
    const struct {
        const char* setting;
        const char* authority;
    } cases[] = {
        {"::1", "[::1]"},
        {"fe80::1:2", "[fe80::1:2]"},
        {"[::1]:8080", "[::1]:8080"},
        {"journal.example:81", "journal.example:81"},
    };
    fHost.useProxy = true;
    fHost.fields = {"127.0.0.1", "3128", "10"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        fHost.serverHost = c.setting;
        CommandBlockManager block;
        std::unique_ptr<char[]> request(JournalExchange(&fHost).FormatCommand(&block));
        EXPECT_EQ(std::string(request.get())
                      .rfind(std::string("POST http://") + c.authority +
                                 "/cgi-bin/log.cgi HTTP/1.1\r\nHost: " + c.authority + "\r\n",
                             0),
                  0u)
            << request.get();
    }
}

TEST_F(JournalExchangeTest, TransportThatCannotBeCreatedShowsItsAlert) {
    // Makes the host fail to provide the transport, so the exchange ends before any connection is
    // tried. The alert still names the address it was meant for.
    fHost.failStream = true;
    bool answered = true;
    Exchange(&answered);
    EXPECT_FALSE(answered);
    ExpectOneAlert(fHost, kCantOpenConnection,
                   "127.0.0.1, port " + std::to_string(fServer.Port()) + ": Invalid argument.");
}

TEST_F(JournalExchangeTest, RepliesEndAtTheCloseOrByTheirFraming) {
    // With an hour to wait, only the close or the framing can end these exchanges.
    fHost.fields.wait = "3600";
    // A first receive of a single byte is the start of the reply.
    fServer.SetSlowPause(20ms);
    for (Behaviour behaviour :
         {Behaviour::kNormal, Behaviour::kCloseWithoutLength, Behaviour::kKeepAlive,
          Behaviour::kChunked, Behaviour::kSlow, Behaviour::kFirstByteAlone}) {
        SCOPED_TRACE(int(behaviour));
        fServer.QueueBehaviour(behaviour);
        ExpectFriends(Exchange());
    }
    EXPECT_TRUE(fHost.Alerts().empty());
}

// The reply is returned as it came, chunk sizes included, and ResponseBlockManager takes them out
// when it makes the pairs. The first chunk ends inside the word "success", so the pieces must be
// joined before the text is split into lines.
TEST_F(JournalExchangeTest, ChunkedReplyIsReturnedWholeAndPairedWithoutChunkSizes) {
    fServer.SetDefaultBehaviour(Behaviour::kChunked);
    fHost.fields.wait = "3600";
    const std::string reply = Exchange();
    EXPECT_NE(reply.find("Transfer-Encoding: chunked\r\n\r\n5\r\nsucce\r\n"), std::string::npos);
    // The five characters of the closing chunk show that reading went on to the real end.
    EXPECT_EQ(reply.substr(reply.size() - 5), "0\r\n\r\n");
    ExpectFriends(reply);
    ResponseBlockManager pairs(reply.c_str());
    // Had the size lines been taken for text, the first of them would have become a key.
    EXPECT_EQ(pairs.GetValue("5", false), nullptr);
}

// With neither a length nor chunks, nothing marks the end of the reply, so the time-out is its
// normal end and gives no alert. A reply that did announce its end would be reported as incomplete
// in the same silence. The wait "1.9" counts as 1 second.
TEST_F(JournalExchangeTest, UnframedReplyOnAnOpenConnectionEndsAtTheTimeOutIntact) {
    fServer.SetDefaultBehaviour(Behaviour::kKeepAliveWithoutLength);
    fHost.fields.wait = "1.9";
    ExpectFriends(Exchange());
    EXPECT_TRUE(fHost.Alerts().empty());
}

// The exchange judges the transport, not the content. A reply without "success", or one that is
// not HTTP at all, is handed to the caller unchanged and without an alert.
TEST_F(JournalExchangeTest, AnsweredRepliesAreReturnedWhateverTheyHold) {
    fServer.QueueBehaviour(Behaviour::kNoSuccess);
    // The string is a temporary that ends with this statement, so the pairs read below must not
    // depend on it.
    ResponseBlockManager noSuccess(Exchange().c_str());
    EXPECT_EQ(noSuccess.GetValue("success", false), nullptr);
    EXPECT_STREQ(noSuccess.GetValue("friend_count", false), "2");

    fServer.QueueBehaviour(Behaviour::kGarbage);
    const std::string garbage = Exchange();
    EXPECT_EQ(garbage, std::string("\x01\xfe garbage, no reply here\n\n\xff"));
    EXPECT_TRUE(fHost.Alerts().empty());
}

std::string Chunk(const std::string& bytes) {
    char size[32];
    snprintf(size, sizeof(size), "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

TEST_F(JournalExchangeTest, CompressedRepliesAreDecodedBeforePairing) {
    const std::string text = "success\r\nOK\r\nmessage\r\n\r\nname\r\nKim\r\n";
    const std::string gzip = Compressed(text, 15 + 16);
    const std::string zlib = Compressed(text, 15);
    const std::string raw = Compressed(text, -15);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    const struct {
        const char* name;
        std::string reply;
    } cases[] = {
        {"gzip by length", head + "Content-Encoding: gzip\r\nContent-Length: " +
                               std::to_string(gzip.size()) + "\r\n\r\n" + gzip},
        {"zlib deflate, chunked", head +
                                      "Content-Encoding: Deflate\r\nTransfer-Encoding: "
                                      "chunked\r\n\r\n" +
                                      Chunk(zlib.substr(0, 7)) + Chunk(zlib.substr(7)) +
                                      "0\r\n\r\n"},
        {"raw deflate to the close", head + "Content-Encoding: deflate\r\n\r\n" + raw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fServer.QueueRawReply(c.reply);
        const std::string reply = Exchange();
        ResponseBlockManager pairs(reply.c_str());
        EXPECT_STREQ(pairs.GetValue("success", false), "OK") << reply;
        EXPECT_STREQ(pairs.GetValue("message", false), "");
        EXPECT_STREQ(pairs.GetValue("name", false), "Kim");
        // Handed on decoded, framed by its length, without the coding that no longer applies.
        EXPECT_EQ(reply.find("ncoding"), std::string::npos) << reply;
        EXPECT_NE(reply.find("Content-Length: " + std::to_string(text.size()) + "\r\n\r\n"),
                  std::string::npos);
    }
    EXPECT_TRUE(fHost.Alerts().empty());
}

// A broken chunked framing or compression ends at once in an alert, even on an open connection.
TEST_F(JournalExchangeTest, MalformedRepliesEndInTheirAlert) {
    const std::string server = "127.0.0.1, port " + std::to_string(fServer.Port());
    const std::string gzip = Compressed("success\nOK\n", 15 + 16);
    const struct {
        const char* name;
        std::string reply;
        bool thenClose;
        std::string detail;
    } cases[] = {
        {"bad chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\nsuccess\r\nzz\r\n", false,
         server + ": its chunked framing broke."},
        {"gzip cut short",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 10\r\n\r\n" +
             gzip.substr(0, 10),
         true, server + ": its compressed body could not be decoded."},
        {"not gzip at all",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 11\r\n\r\nsuccess\nOK\n",
         true, server + ": its compressed body could not be decoded."},
    };
    fHost.fields.wait = "3600";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.serverHost = ServerAddress();
        host.fields.wait = "3600";
        fServer.QueueRawReply(c.reply, c.thenClose);
        CommandBlockManager block;
        block.SetValue("mode", "login", false);
        EXPECT_EQ(Bounded([&] {
                      return std::unique_ptr<char[]>(JournalExchange(&host).SendCommand(&block));
                  }),
                  nullptr);
        ExpectOneAlert(host, kMalformedAnswer, c.detail);
    }
}

TEST_F(JournalExchangeTest, ResetBeforeAnyAnswerSaysTheConnectionClosed) {
    Listener listener;
    fHost.serverHost = "127.0.0.1:" + std::to_string(listener.Port());
    std::thread peer([&listener] {
        const int socket = listener.Accept();
        char buffer[4096];
        (void)recv(socket, buffer, sizeof(buffer), 0);
        // No linger: the close resets the connection.
        const linger abort{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
        close(socket);
    });
    bool answered = true;
    Exchange(&answered);
    peer.join();
    EXPECT_FALSE(answered);
    ExpectOneAlert(
        fHost, kClosedBeforeAnswer,
        "127.0.0.1, port " + std::to_string(listener.Port()) + ": Connection reset by peer.");
}

// The server never stops sending, so the size limit has to end the exchange. The limit can be
// passed within one receive, so the result may exceed it, but by less than kReceiveSize. What was
// read is returned, not thrown away.
TEST_F(JournalExchangeTest, EndlessReplyIsCutOffAtTheLimit) {
    fServer.SetDefaultBehaviour(Behaviour::kFlood);
    const std::string reply = Exchange();
    EXPECT_GE(reply.size(), JournalExchange::kMaxReplySize);
    EXPECT_LT(reply.size(), JournalExchange::kMaxReplySize + JournalExchange::kReceiveSize);
}

// Eight exchanges share one host object and must not share a connection or mix their replies. The
// hour's wait means that one which missed the end of its reply would hang, not pass late.
TEST_F(JournalExchangeTest, ExchangesRunAtTheSameTimeOnTheirOwnConnections) {
    fServer.SetDefaultBehaviour(Behaviour::kKeepAlive);
    fHost.fields.wait = "3600";
    std::vector<std::future<std::string>> exchanges;
    for (int i = 0; i < 8; i++)
        exchanges.push_back(std::async(std::launch::async, [this] { return Exchange(); }));
    for (auto& exchange : exchanges) ExpectFriends(exchange.get());
    ASSERT_TRUE(fServer.WaitForRequests(8, 60s));
    // One connection each: none was reused, and none was opened twice.
    EXPECT_EQ(fServer.ConnectionsAccepted(), 8u);
}

// Kept connections serve only the destination they were made for, and a post never runs over
// one: it has a connection of its own that says "Connection: close".
TEST_F(JournalExchangeTest, KeptConnectionsServeTheirOwnServerAndNeverAPost) {
    JournalTestServer other;
    ASSERT_EQ(other.Start(), B_OK);
    KeptConnections kept;
    auto friends = [&](const std::string& server) {
        fHost.serverHost = server;
        CommandBlockManager block;
        block.SetValue("mode", "getfriends", false);
        std::unique_ptr<char[]> reply(JournalExchange(&fHost).SendCommand(&block, nullptr, &kept));
        ASSERT_NE(reply, nullptr);
        ExpectFriends(reply.get());
    };
    for (int i = 0; i < 3; i++) {
        friends(ServerAddress());
        friends("127.0.0.1:" + std::to_string(other.Port()));
    }
    EXPECT_EQ(fServer.ConnectionsAccepted(), 1u);
    EXPECT_EQ(other.ConnectionsAccepted(), 1u);

    fHost.serverHost = ServerAddress();
    CommandBlockManager post;
    post.SetValue("mode", "postevent", false);
    post.SetValue("event", "Once", true);
    bool mayHaveArrived = true;
    std::unique_ptr<char[]> reply(JournalExchange(&fHost).SendEntry(&post, &mayHaveArrived));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(fServer.ConnectionsAccepted(), 2u);
    ASSERT_TRUE(fServer.WaitForRequests(4, 10s));
    const std::vector<std::string> requests = fServer.Requests();
    EXPECT_NE(requests.back().find("Connection: close\r\n"), std::string::npos);
    EXPECT_NE(requests.front().find("Connection: keep-alive\r\n"), std::string::npos);
    other.Stop();
}

// Reads a decimal number at the start of the text, cuts it to whole seconds and turns it into
// microseconds: "2.9" gives 2,000,000 and "-3.5" gives -3,000,000. Text without a number gives 0,
// as do "inf", "nan" and the hexadecimal "0x10". The value for "1e400" is held at
// 9,223,372,036,853 seconds, which still fits into 64 bits after the multiplication.
TEST(ExchangeSettings, WaitTextGivesWholeSecondsInMicroseconds) {
    const struct {
        const char* text;
        bigtime_t timeout;
    } cases[] = {
        {"2.9", 2'000'000},
        {"10", 10'000'000},
        {"", 0},
        {"abc", 0},
        {"  7s", 7'000'000},
        {"+3", 3'000'000},
        {"-3.5", -3'000'000},
        {"1e1", 10'000'000},
        {".5", 0},
        {"inf", 0},
        {"nan", 0},
        {"0x10", 0},
        {"1e-400", 0},
        {"1e400", (INT64_MAX / 1'000'000 - 1) * 1'000'000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JournalExchange::ParseTimeout(c.text), c.timeout) << c.text;
    EXPECT_EQ(JournalExchange::ParseTimeout(nullptr), 0);
}

// 70000 less 65536 is 4464, and -1 has all 16 low bits set, which is 65535. The twenty-digit
// number is too large for 64 bits; it gives 65535 as well, the low bits of the largest value that
// fits. Trailing letters are ignored.
TEST(ExchangeSettings, PortTextKeepsTheLow16Bits) {
    const struct {
        const char* text;
        uint16 port;
    } cases[] = {
        {"8080", 8080}, {"70000", 4464}, {"", 0},      {"abc", 0},
        {" 80x", 80},   {"-1", 65535},   {"65536", 0}, {"99999999999999999999", 65535},
    };
    for (const auto& c : cases) EXPECT_EQ(JournalExchange::ParsePort(c.text), c.port) << c.text;
}

// A port is split off only when it is a whole number from 1 to 65535. With "host:0", "host:99999"
// or "host:8x" the entire text stays the host and the default port is used. An IPv6 address needs
// brackets to carry a port; without them "::1" is taken as a host, not as a port after a colon.
TEST(ExchangeSettings, ServerHostMayCarryAPort) {
    const struct {
        const char* text;
        const char* host;
        uint16 port;
        uint16 defaultPort = 80;
    } cases[] = {
        {"www.dayleaf.com", "www.dayleaf.com", 80},
        {"www.dayleaf.com", "www.dayleaf.com", 443, 443},
        {"www.dayleaf.com:8443", "www.dayleaf.com", 8443, 443},
        {"[::1]", "::1", 443, 443},
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {"[::1]:9000", "::1", 9000},
        {"[::1]", "::1", 80},
        {"::1", "::1", 80},
        {"host:0", "host:0", 80},
        {"host:99999", "host:99999", 80},
        {"host:8x", "host:8x", 80},
    };
    for (const auto& c : cases) {
        std::string host;
        // No case expects 0, so a port that was not filled in shows up as a failure.
        uint16 port = 0;
        JournalExchange::SplitHostPort(c.text, &host, &port, c.defaultPort);
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

}  // namespace
