// A sync through real web servers and a proxy, each serving the journal script: Apache (with
// KeepAlive, as it runs behind real journal servers), plainly and over TLS, and squid in front of
// it. The whole sync runs over one connection to the first server for each exchange in flight,
// and the archive ends up with every entry. Each server starts once for the whole file.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveTestSupport.h"
#include "JournalExchange.h"
#include "TestCertificates.h"
#include "TestWebServers.h"

namespace {

using Kind = TestWebServer::Kind;
using Outcome = ArchiveSync::Outcome;

constexpr int kPosted = 23;

// The lines of a log that name the script with a query: the sync's requests, which the tests
// send with one (posts go without), and which a proxy may log with its query taken off.
std::vector<std::string> SyncLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);)
        if (line.find(std::string(TestWebServer::kScriptPath) + "?") != std::string::npos)
            lines.push_back(line);
    return lines;
}

class WebServerSyncTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        for (Kind kind : {Kind::kApache, Kind::kSquid})
            if (std::string why = TestWebServer::WhyUnavailable(kind); !why.empty()) {
                sWhy = why;
                return;
            }
        const ThrowawayCertificates::Pair pair = TestCertificates().Trusted();
        sApache = std::make_unique<TestWebServer>();
        sApacheTls = std::make_unique<TestWebServer>();
        sSquid = std::make_unique<TestWebServer>();
        sWhy = sApache->Start(Kind::kApache);
        if (sWhy.empty())
            sWhy = sApacheTls->Start(Kind::kApache, {pair.certificate, pair.key, {}, {}});
        if (sWhy.empty()) sWhy = sSquid->Start(Kind::kSquid, {{}, {}, {sApacheTls->Port()}, {}});
    }
    static void TearDownTestSuite() {
        sPosted.clear();
        sSyncRequests.clear();
        sSquid.reset();
        sApacheTls.reset();
        sApache.reset();
    }

    void SetUp() override {
        if (sApache == nullptr) GTEST_SKIP() << sWhy;
        ASSERT_TRUE(sWhy.empty()) << sWhy;
        fSender.host.fields.wait = "30";
    }

    // Posts entries through a server until it has kPosted, so that a sync takes several pages.
    void Post(TestWebServer* server) {
        fSender.host.serverPath = TestWebServer::kScriptPath;
        for (int& posted = sPosted[server]; posted < kPosted; posted++) {
            CommandBlockManager post;
            post.SetValue("mode", "postevent", false);
            post.SetValue("subject", "Kept", true);
            post.SetValue("event", "Across one connection", true);
            std::unique_ptr<char[]> reply(JournalExchange(&fSender.host).SendCommand(&post));
            ASSERT_NE(reply, nullptr) << fSender.host.Alerts().front().text;
        }
    }

    // Syncs into a new archive; the connections the logging server saw it make, told apart by
    // the client ports it logged for the sync's requests.
    size_t Sync(TestWebServer* server, TestWebServer* logging) {
        Post(server);
        fSender.host.serverPath = std::string(TestWebServer::kScriptPath) + "?sync";
        const size_t bodies = server->Bodies().size();
        const ArchiveSync::Result result = SyncArchive(&fSender, FreshArchivePath("web-sync"));
        EXPECT_EQ(result.outcome, Outcome::kDone);
        EXPECT_EQ(result.fetched, kPosted);
        EXPECT_TRUE(fSender.host.Alerts().empty());
        const size_t requests = server->Bodies().size() - bodies;
        size_t& logged = sSyncRequests[logging];
        logged += requests;
        // Every request was answered; squid writes its log in its own time.
        std::vector<std::string> lines;
        for (int tries = 0; (lines = SyncLines(logging->AccessLog())).size() < logged; tries++) {
            if (tries == 1000) {
                ADD_FAILURE() << "the log lacks requests:\n" << logging->AccessLog();
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::set<std::string> ports;
        for (size_t i = lines.size() - requests; i < lines.size(); i++)
            ports.insert(lines[i].substr(lines[i].rfind(" port ") + 6));
        return ports.size();
    }

    static std::string sWhy;
    static std::unique_ptr<TestWebServer> sApache, sApacheTls, sSquid;
    static std::map<TestWebServer*, int> sPosted;
    // The sync requests each logging server has logged so far.
    static std::map<TestWebServer*, size_t> sSyncRequests;
    ExchangeSender fSender;
};

std::string WebServerSyncTest::sWhy;
std::map<TestWebServer*, int> WebServerSyncTest::sPosted;
std::map<TestWebServer*, size_t> WebServerSyncTest::sSyncRequests;
std::unique_ptr<TestWebServer> WebServerSyncTest::sApache, WebServerSyncTest::sApacheTls,
    WebServerSyncTest::sSquid;

TEST_F(WebServerSyncTest, ApacheKeepsTheSyncsConnectionsPlainAndOverTls) {
    fSender.host.serverHost = sApache->Host();
    const size_t plain = Sync(sApache.get(), sApache.get());
    EXPECT_GE(plain, 1u);
    EXPECT_LE(plain, 3u);
    fSender.host.serverHost = "localhost:" + std::to_string(sApacheTls->Port());
    fSender.host.serverSecure = true;
    const size_t secure = Sync(sApacheTls.get(), sApacheTls.get());
    EXPECT_GE(secure, 1u);
    EXPECT_LE(secure, 3u);
}

// Plain requests go to the proxy over kept connections; a secure sync keeps its tunnels.
TEST_F(WebServerSyncTest, SquidKeepsTheSyncsConnectionsAndTunnels) {
    fSender.host.useProxy = true;
    fSender.host.fields = {"127.0.0.1", std::to_string(sSquid->Port()), "30"};
    fSender.host.serverHost = sApache->Host();
    const size_t plain = Sync(sApache.get(), sSquid.get());
    EXPECT_GE(plain, 1u);
    EXPECT_LE(plain, 3u);
    fSender.host.serverHost = "localhost:" + std::to_string(sApacheTls->Port());
    fSender.host.serverSecure = true;
    // Each tunnel is one connection of the proxy's to the server.
    const size_t tunnels = Sync(sApacheTls.get(), sApacheTls.get());
    EXPECT_GE(tunnels, 1u);
    EXPECT_LE(tunnels, 3u);
}

}  // namespace
