// A proxy that asks who uses it: squid with Basic authentication, for plain requests and for the
// CONNECT of secure ones. The user name and password go to the proxy, never to the journal server.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "ExchangeAlerts.h"
#include "JournalExchange.h"
#include "JournalTestServer.h"
#include "RecordingHost.h"
#include "ResponseBlockManager.h"
#include "SquidUsers.h"
#include "TestCertificates.h"
#include "TestWebServers.h"

namespace {

using namespace std::chrono_literals;

// One squid and two journal servers, plain and secure, for the whole file.
class ProxyAuthenticationTest : public testing::Test {
protected:
    // Runs once, before the first test of the suite. Without squid it returns with the four
    // pointers still null, which SetUp and TearDownTestSuite both allow for. The journal servers
    // start before the proxy because its options need the secure server's port.
    static void SetUpTestSuite() {
        using Kind = TestWebServer::Kind;
        if (!TestWebServer::WhyUnavailable(Kind::kSquid).empty()) return;
        sPlain = new JournalTestServer;
        sSecure = new JournalTestServer;
        std::string error;
        const ThrowawayCertificates::Pair pair = TestCertificates().Trusted();
        if (sSecure->UseTls(pair.certificate, pair.key, true, &error) != B_OK)
            ADD_FAILURE() << error;
        if (sPlain->Start() != B_OK || sSecure->Start() != B_OK) ADD_FAILURE() << "no server";
        sUsers = new SquidUsers;
        // Basic authentication joins name and password with a colon and splits them at the first
        // one, so a password with its own colon and a space shows that the rest arrives unchanged.
        if (std::string why = sUsers->Make({{"kim", "s3cret:and more"}}); !why.empty())
            ADD_FAILURE() << why;
        sProxy = new TestWebServer;
        TestWebServer::Options options;
        // CONNECT is to be allowed to this port, which is not the usual 443.
        options.tunnelPorts = {sSecure->Port()};
        options.extraConfiguration = sUsers->Configuration();
        if (std::string why = sProxy->Start(Kind::kSquid, options); !why.empty())
            ADD_FAILURE() << why;
    }
    static void TearDownTestSuite() {
        // The proxy goes before the users it was configured with and before the servers it
        // forwards to. Deleting a null pointer does nothing, but the Stop calls need their checks
        // for a suite that never started.
        delete sProxy;
        delete sUsers;
        if (sPlain != nullptr) sPlain->Stop();
        if (sSecure != nullptr) sSecure->Stop();
        delete sPlain;
        delete sSecure;
        // Cleared so that no stale pointer remains if the suite is set up again, as with
        // --gtest_repeat.
        sPlain = sSecure = nullptr;
        sProxy = nullptr;
        sUsers = nullptr;
    }

    void SetUp() override {
        const std::string why = TestWebServer::WhyUnavailable(TestWebServer::Kind::kSquid);
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(sProxy, nullptr);
    }

    // One "getfriends" through the proxy with these credentials; the reply, empty for none.
    std::string Ask(RecordingHost& host, bool secure, const ProtocolHost::ProxyCredentials& offer) {
        host.useProxy = true;
        host.serverSecure = secure;
        host.serverHost = secure ? "localhost:" + std::to_string(sSecure->Port())
                                 : "127.0.0.1:" + std::to_string(sPlain->Port());
        host.fields = {"127.0.0.1", std::to_string(sProxy->Port()), "30"};
        host.proxyCredentials = offer;
        CommandBlockManager block;
        block.SetValue("mode", "getfriends", false);
        block.SetValue("ver", "1", false);
        std::unique_ptr<char[]> reply(JournalExchange(&host).SendCommand(&block));
        // The text is copied into the returned string before the unique_ptr frees the reply.
        return reply != nullptr ? reply.get() : "";
    }

    // Static because GoogleTest makes a new fixture object for each test, while these must last
    // for the whole suite.
    static TestWebServer* sProxy;
    static SquidUsers* sUsers;
    static JournalTestServer* sPlain;
    static JournalTestServer* sSecure;
};

TestWebServer* ProxyAuthenticationTest::sProxy = nullptr;
SquidUsers* ProxyAuthenticationTest::sUsers = nullptr;
JournalTestServer* ProxyAuthenticationTest::sPlain = nullptr;
JournalTestServer* ProxyAuthenticationTest::sSecure = nullptr;

TEST_F(ProxyAuthenticationTest, TheRightPasswordPassesAndTheServerNeverSeesIt) {
    for (bool secure : {false, true}) {
        JournalTestServer* server = secure ? sSecure : sPlain;
        // The servers outlive single tests and keep their earlier requests, so the test counts
        // from here and waits for one more.
        const size_t before = server->Requests().size();
        RecordingHost host;
        ResponseBlockManager reply(Ask(host, secure, {"kim", "s3cret:and more"}).c_str());
        EXPECT_STREQ(reply.GetValue("friend_1_user", false), "alice") << secure;
        // The message is evaluated only when the check fails, and then there is at least one
        // alert, so index 0 exists.
        EXPECT_TRUE(host.Alerts().empty()) << host.Alerts()[0].text;
        ASSERT_TRUE(server->WaitForRequests(before + 1, 60s));
        const std::string received = server->Requests().back();
        // Finding no header means something only if this is the right request, which the search
        // for its body confirms.
        EXPECT_EQ(received.find("Proxy-Authorization"), std::string::npos) << received;
        EXPECT_NE(received.find("mode=getfriends"), std::string::npos) << received;
    }
}

TEST_F(ProxyAuthenticationTest, MissingAndWrongCredentialsGetTheirAlerts) {
    // Offering nothing and offering something wrong give different alerts. The last case pairs
    // kim's password with a user name the proxy does not know, and gets the same alert as a wrong
    // password.
    const struct {
        bool secure;
        ProtocolHost::ProxyCredentials offer;
        const char* first;
    } cases[] = {
        {false, {}, kProxyAsksForCredentials},
        {true, {}, kProxyAsksForCredentials},
        {false, {"kim", "wrong"}, kProxyRefusedCredentials},
        {true, {"kim", "wrong"}, kProxyRefusedCredentials},
        {true, {"lee", "s3cret:and more"}, kProxyRefusedCredentials},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        EXPECT_EQ(Ask(host, c.secure, c.offer), "");
        const std::vector<RecordingHost::Alert> alerts = host.Alerts();
        ASSERT_EQ(alerts.size(), 1u);
        const std::string& text = alerts[0].text;
        // The headline ends at the first newline; if there is none, find gives npos and the whole
        // text is compared.
        EXPECT_EQ(text.substr(0, text.find('\n')), c.first) << c.secure << " " << c.offer.user;
        // The second line names the proxy, which is what asked.
        EXPECT_NE(text.find("\n127.0.0.1, port " + std::to_string(sProxy->Port())),
                  std::string::npos)
            << text;
    }
}

}  // namespace
