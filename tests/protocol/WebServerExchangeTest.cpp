// The exchange against the web servers and proxies that real journal servers run behind, each
// serving the journal script: log-on, post and the latest entries complete through the real
// client, the bodies arrive byte for byte, and no server logs a 400 for a stray byte. The time
// each exchange took is printed, not asserted. Each server starts once for the whole file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ExchangeAlerts.h"
#include "FreePort.h"
#include "JournalExchange.h"
#include "RecordingHost.h"
#include "ResponseBlockManager.h"
#include "TestCertificates.h"
#include "TestWebServers.h"

namespace {

using Kind = TestWebServer::Kind;

// How one route reaches the journal script.
struct Route {
    const char* name;
    Kind server;
    bool secure;
    // The proxy in front of it, if any.
    bool proxied;
    Kind proxy;
};

// Named in the test's output by its name alone.
void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

const Route kRoutes[] = {
    {"ApachePrefork", Kind::kApache, false, false, Kind::kApache},
    {"ApachePreforkTls", Kind::kApache, true, false, Kind::kApache},
    {"NginxFcgiwrap", Kind::kNginx, false, false, Kind::kApache},
    {"Lighttpd", Kind::kLighttpd, false, false, Kind::kApache},
    {"SquidToApache", Kind::kApache, false, true, Kind::kSquid},
    {"SquidTunnelToApacheTls", Kind::kApache, true, true, Kind::kSquid},
    {"TinyproxyToNginx", Kind::kNginx, false, true, Kind::kTinyproxy},
};

// The servers of this file, each started at its first use and stopped after the last test.
class Servers {
public:
    // The server of this kind (and TLS or not), or null with why it could not start.
    TestWebServer* Get(Kind kind, bool secure, std::string* why) {
        const int key = int(kind) * 2 + (secure ? 1 : 0);
        auto found = fServers.find(key);
        if (found != fServers.end()) return found->second.get();
        auto server = std::make_unique<TestWebServer>();
        TestWebServer::Options options;
        if (secure) {
            const ThrowawayCertificates::Pair pair = TestCertificates().Trusted();
            options.certificate = pair.certificate;
            options.key = pair.key;
        }
        if (kind == Kind::kSquid || kind == Kind::kTinyproxy) {
            // Tunnels reach the TLS server only; its port is known once it runs.
            TestWebServer* tls = Get(Kind::kApache, true, why);
            if (tls == nullptr) return nullptr;
            options.tunnelPorts = {tls->Port()};
        }
        *why = server->Start(kind, options);
        if (!why->empty()) return nullptr;
        return (fServers[key] = std::move(server)).get();
    }
    void StopAll() { fServers.clear(); }

private:
    std::map<int, std::unique_ptr<TestWebServer>> fServers;
};

Servers& TheServers() {
    static Servers servers;
    return servers;
}

class WebServerExchangeTest : public testing::TestWithParam<Route> {
protected:
    static void TearDownTestSuite() { TheServers().StopAll(); }

    void SetUp() override {
        const Route& route = GetParam();
        for (Kind kind : {route.server, route.proxy})
            if (std::string why = TestWebServer::WhyUnavailable(kind); !why.empty())
                GTEST_SKIP() << why;
        std::string why;
        fServer = TheServers().Get(route.server, route.secure, &why);
        ASSERT_NE(fServer, nullptr) << why;
        if (route.proxied) {
            fProxy = TheServers().Get(route.proxy, false, &why);
            ASSERT_NE(fProxy, nullptr) << why;
            fHost.useProxy = true;
            fHost.fields = {"127.0.0.1", std::to_string(fProxy->Port()), "30"};
        }
        // The certificate names localhost.
        fHost.serverHost =
            (route.secure ? "localhost:" : "127.0.0.1:") + std::to_string(fServer->Port());
        fHost.serverSecure = route.secure;
        fHost.serverPath = TestWebServer::kScriptPath;
        if (!route.proxied) fHost.fields.wait = "30";
    }

    // One exchange: its pairs (none without a reply), the body it sent, the time it took.
    struct Exchanged {
        std::unique_ptr<ResponseBlockManager> pairs;
        std::string body;
        double milliseconds;
    };
    Exchanged Exchange(CommandBlockManager& block) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<char[]> reply(JournalExchange(&fHost).SendCommand(&block));
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::unique_ptr<char[]> body(block.GetCommandBlock());
        Exchanged exchanged{nullptr, body.get(), took.count()};
        if (reply != nullptr) exchanged.pairs = std::make_unique<ResponseBlockManager>(reply.get());
        return exchanged;
    }

    TestWebServer* fServer = nullptr;
    TestWebServer* fProxy = nullptr;
    RecordingHost fHost;
};

TEST_P(WebServerExchangeTest, LogOnPostAndLatestEntriesCompleteByteForByte) {
    const std::string subject = "Route " + std::string(GetParam().name);
    // Plain lines, then CR LF lines: both read alike.
    for (const char* query : {"", "?crlf"}) {
        SCOPED_TRACE(*query == '\0' ? "LF" : "CR LF");
        fHost.serverPath = std::string(TestWebServer::kScriptPath) + query;
        const size_t before = fServer->Bodies().size();

        CommandBlockManager login;
        login.SetValue("mode", "login", false);
        login.SetValue("ver", "1", false);
        CommandBlockManager post;
        post.SetValue("mode", "postevent", false);
        post.SetValue("subject", (subject + query).c_str(), true);
        post.SetValue("event", "Hello & good-bye, 100%", true);
        post.SetValue("year", "2027", false);
        CommandBlockManager latest;
        latest.SetValue("mode", "getevents", false);
        latest.SetValue("selecttype", "lastn", false);
        latest.SetValue("howmany", "1", false);

        std::vector<std::string> sent;
        for (CommandBlockManager* block : {&login, &post, &latest}) {
            Exchanged exchanged = Exchange(*block);
            printf("[ TIME     ] %s%s %s: %.1f ms\n", GetParam().name, query,
                   block->GetValue("mode", false), exchanged.milliseconds);
            ASSERT_NE(exchanged.pairs, nullptr) << fHost.Alerts().front().text;
            EXPECT_STREQ(exchanged.pairs->GetValue("success", false), "OK");
            sent.push_back(exchanged.body);
            if (block == &login) {
                // The empty value keeps the pairs after it in their places.
                EXPECT_STREQ(exchanged.pairs->GetValue("name", false), "Demo Writer");
                EXPECT_STREQ(exchanged.pairs->GetValue("message", false), "");
                EXPECT_STREQ(exchanged.pairs->GetValue("friend_count", false), "0");
            } else if (block == &latest) {
                EXPECT_STREQ(exchanged.pairs->GetValue("events_1_subject", false),
                             (subject + query).c_str());
                std::unique_ptr<char[]> event(exchanged.pairs->GetValue("events_1_event", true));
                EXPECT_STREQ(event.get(), "Hello & good-bye, 100%");
            }
        }
        const std::vector<std::string> bodies = fServer->Bodies();
        ASSERT_EQ(bodies.size(), before + sent.size());
        for (size_t i = 0; i < sent.size(); i++) EXPECT_EQ(bodies[before + i], sent[i]);
    }
    EXPECT_TRUE(fHost.Alerts().empty());
    for (TestWebServer* server : {fServer, fProxy}) {
        if (server == nullptr) continue;
        const std::string log = server->AccessLog();
        EXPECT_EQ(log.find(" 400 "), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, WebServerExchangeTest, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<Route>& info) {
                             return std::string(info.param.name);
                         });

// What the proxies and servers answer when the exchange cannot be served, in alerts that say
// who answered.
class WebServerAlertTest : public testing::Test {
protected:
    static void TearDownTestSuite() { TheServers().StopAll(); }

    TestWebServer* Server(Kind kind, bool secure) {
        if (std::string why = TestWebServer::WhyUnavailable(kind); !why.empty()) {
            fWhy = why;
            return nullptr;
        }
        TestWebServer* server = TheServers().Get(kind, secure, &fWhy);
        EXPECT_NE(server, nullptr) << fWhy;
        return server;
    }

    // The one alert of one exchange.
    std::string Alert() {
        const size_t before = fHost.Alerts().size();
        CommandBlockManager block;
        block.SetValue("mode", "login", false);
        EXPECT_EQ(std::unique_ptr<char[]>(JournalExchange(&fHost).SendCommand(&block)), nullptr);
        std::vector<RecordingHost::Alert> alerts = fHost.Alerts();
        EXPECT_EQ(alerts.size(), before + 1);
        return alerts.size() == before + 1 ? alerts.back().text : "";
    }

    std::string fWhy;
    RecordingHost fHost;
};

TEST_F(WebServerAlertTest, SquidsOwnAnswersNameTheProxyAndTheJournalServer) {
    TestWebServer* squid = Server(Kind::kSquid, false);
    TestWebServer* tls = Server(Kind::kApache, true);
    if (squid == nullptr || tls == nullptr) GTEST_SKIP() << fWhy;
    fHost.useProxy = true;
    fHost.fields = {"127.0.0.1", std::to_string(squid->Port()), "30"};
    const std::string proxyLine = "\n127.0.0.1, port " + std::to_string(squid->Port()) + ".";

    // Nothing listens where the request goes.
    const std::string nowhere = "127.0.0.1:" + std::to_string(FreePort());
    fHost.serverHost = nowhere;
    EXPECT_EQ(Alert(),
              "Network Error : the proxy answered 503 \"ERR_CONNECT_FAIL 111\" for the "
              "journal server " +
                  nowhere + "." + proxyLine);

    // A tunnel to a port the proxy does not allow.
    const std::string elsewhere = "localhost:" + std::to_string(FreePort());
    fHost.serverHost = elsewhere;
    fHost.serverSecure = true;
    EXPECT_EQ(Alert(), "Network Error : the proxy refused the secure tunnel to " + elsewhere +
                           ": \"HTTP/1.1 403 Forbidden\"." + proxyLine);
}

TEST_F(WebServerAlertTest, PlainRequestToTheTlsPortHintsAtTheSecureBox) {
    TestWebServer* tls = Server(Kind::kApache, true);
    if (tls == nullptr) GTEST_SKIP() << fWhy;
    fHost.serverHost = tls->Host();
    fHost.serverPath = TestWebServer::kScriptPath;
    const std::string alert = Alert();
    EXPECT_EQ(alert.substr(0, alert.find('\n')),
              "Network Error : the server answered \"HTTP/1.1 400 Bad Request\".");
    EXPECT_TRUE(alert.ends_with(std::string("\n") + kSecureHint)) << alert;
}

}  // namespace
