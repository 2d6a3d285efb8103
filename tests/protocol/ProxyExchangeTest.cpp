/*
 * Runs journal exchanges through a real tinyproxy process to a test server on the same machine,
 * and checks what each end receives. The base fixture starts the server, writes a configuration,
 * starts the proxy as a child process and points the recording host at both. Derived fixtures
 * change two virtual methods, one choosing HTTPS through a tunnel and one adding configuration
 * lines, and inherit the rest. The tests then compare the reply, the request the server recorded
 * and the alerts the host collected. They are skipped where the proxy program is not installed.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "ExchangeAlerts.h"
#include "FreePort.h"
#include "JournalExchange.h"
#include "JournalTestServer.h"
#include "RecordingHost.h"
#include "ResponseBlockManager.h"
#include "TestCertificates.h"
#include "TestDirectories.h"

namespace {

using namespace std::chrono_literals;

constexpr char kProxyProgram[] = "/usr/bin/tinyproxy";

// A real HTTP proxy on loopback, in the foreground as a child process, allowed to serve only
// this machine. Its one possible upstream is whatever the request line names: the test server.
class ProxyExchangeTest : public testing::Test {
protected:
    void SetUp() override {
        if (access(kProxyProgram, X_OK) != 0) GTEST_SKIP() << kProxyProgram << " is missing";
        // Virtual calls reach the derived fixture here because the object is complete by the time
        // SetUp runs; in the constructor they would get the base versions.
        if (Secure()) {
            const ThrowawayCertificates::Pair pair = TestCertificates().Trusted();
            std::string error;
            ASSERT_EQ(fServer.UseTls(pair.certificate, pair.key, true, &error), B_OK) << error;
        }
        ASSERT_EQ(fServer.Start(), B_OK);
        // Named after the running test, so each test has its own configuration and log.
        const std::string directory = TestDirectories::Current().Root() + "/tinyproxy-" +
                                      testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(directory);
        fProxyPort = FreePort();
        const std::string config = directory + "/tinyproxy.conf";
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the child is started to read it.
        std::ofstream(config) << "Port " << fProxyPort << "\nListen 127.0.0.1\n"
                              << "Allow 127.0.0.1\nTimeout 30\nMaxClients 8\n"
                              << "LogFile \"" << directory << "/tinyproxy.log\"\n"
                              << "LogLevel Info\nDisableViaHeader Yes\n"
                              << ExtraConfiguration();
        fProxy = fork();
        ASSERT_GE(fProxy, 0);
        if (fProxy == 0) {
            // With -d the proxy stays in the foreground, so fProxy remains the process that
            // StopProxy has to signal and wait for.
            execl(kProxyProgram, kProxyProgram, "-d", "-c", config.c_str(), nullptr);
            // Reached only if execl fails. _exit ends the child without running the exit handlers
            // and flushing the buffers it copied from the test process; the wait loop then sees
            // that it ended.
            _exit(127);
        }
        // Wait until it accepts, or until it ended, checking every 20 ms for up to a minute.
        for (int i = 0; i < 3000 && !AcceptsOnLoopback(fProxyPort); i++) {
            int status;
            // With WNOHANG, 0 means the child is still running. An ended one gives its process id,
            // which stops the test at once instead of after the full minute.
            ASSERT_EQ(waitpid(fProxy, &status, WNOHANG), 0) << "tinyproxy ended at start";
            std::this_thread::sleep_for(20ms);
        }
        // The loop also ends when its tries run out, so this tells a ready proxy from a timeout.
        ASSERT_TRUE(AcceptsOnLoopback(fProxyPort));

        fHost.useProxy = true;
        fHost.serverHost =
            (Secure() ? "localhost:" : "127.0.0.1:") + std::to_string(fServer.Port());
        fHost.serverSecure = Secure();
        fHost.fields = {"127.0.0.1", std::to_string(fProxyPort), "30"};
    }

    // The server speaks HTTPS and the exchanges go to it securely, through a tunnel.
    virtual bool Secure() const { return false; }
    virtual std::string ExtraConfiguration() const { return ""; }

    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when fProxy may still be -1. The
        // check matters, because kill with -1 signals every process the user may signal.
        if (fProxy > 0) StopProxy();
        fServer.Stop();
    }

    // tinyproxy notices SIGTERM only when its main loop wakes, which an idle proxy may never
    // do; it gets two seconds, then SIGKILL.
    void StopProxy() {
        kill(fProxy, SIGTERM);
        for (int i = 0; i < 100; i++) {
            // A match means the child has ended and been reaped. Its process id may then be
            // reused, so no further signal may be sent to it.
            if (waitpid(fProxy, nullptr, WNOHANG) == fProxy) return;
            std::this_thread::sleep_for(20ms);
        }
        kill(fProxy, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait without WNOHANG comes to an end, and
        // it leaves no zombie behind.
        waitpid(fProxy, nullptr, 0);
    }

    std::unique_ptr<ResponseBlockManager> Ask(const char* mode) {
        CommandBlockManager block;
        block.SetValue("mode", mode, false);
        block.SetValue("ver", "1", false);
        std::unique_ptr<char[]> reply(JournalExchange(&fHost).SendCommand(&block));
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and
        // so fit only void functions.
        EXPECT_NE(reply, nullptr);
        return std::make_unique<ResponseBlockManager>(reply.get());
    }

    JournalTestServer fServer;
    RecordingHost fHost;
    uint16 fProxyPort = 0;
    pid_t fProxy = -1;
};

TEST_F(ProxyExchangeTest, RequestReachesTheServerThroughTheProxyAndTheReplyComesBack) {
    auto reply = Ask("getfriends");
    EXPECT_STREQ(reply->GetValue("success", false), "OK");
    EXPECT_STREQ(reply->GetValue("friend_1_user", false), "alice");

    ASSERT_TRUE(fServer.WaitForRequests(1, 60s));
    const std::string forwarded = fServer.Requests()[0];
    // The proxy turns the full location back into a path and forwards the body unchanged.
    EXPECT_EQ(forwarded.rfind("POST /cgi-bin/log.cgi HTTP/1.", 0), 0u) << forwarded;
    // The test sets only mode and ver; the exchange adds the host's user and password and the
    // client version. %2D, %2F and %2E are '-', '/' and '.', so the last value reads
    // BeOS-Quillbeam/1.61.
    EXPECT_NE(forwarded.find("\r\n\r\nmode=getfriends&ver=1&user=demo&password=demo"
                             "&clientversion=BeOS%2DQuillbeam%2F1%2E61"),
              std::string::npos)
        << forwarded;
}

TEST_F(ProxyExchangeTest, KeptAliveAndChunkedRepliesEndByTheirFraming) {
    // With an hour's wait, the client's own timeout cannot be what ends these replies.
    fHost.fields.wait = "3600";
    for (auto behaviour :
         {JournalTestServer::Behaviour::kKeepAlive, JournalTestServer::Behaviour::kChunked}) {
        fServer.QueueBehaviour(behaviour);
        auto reply = Ask("friendof");
        EXPECT_STREQ(reply->GetValue("friendof_count", false), "2") << int(behaviour);
    }
    EXPECT_TRUE(fHost.Alerts().empty());
}

}  // namespace

namespace {

class SecureProxyExchangeTest : public ProxyExchangeTest {
protected:
    bool Secure() const override { return true; }
};

TEST_F(SecureProxyExchangeTest, RequestTravelsInsideATunnelInOriginForm) {
    auto reply = Ask("getfriends");
    EXPECT_STREQ(reply->GetValue("friend_1_user", false), "alice");
    ASSERT_TRUE(fServer.WaitForRequests(1, 60s));
    const std::string received = fServer.Requests()[0];
    // rfind from position 0 tests for a prefix. The full HTTP/1.1 can be expected here, because
    // inside the tunnel the proxy passes on the client's bytes and does not write a request line
    // of its own.
    EXPECT_EQ(
        received.rfind("POST /cgi-bin/log.cgi HTTP/1.1\r\nHost: " + fHost.serverHost + "\r\n", 0),
        0u)
        << received;
    // A completed handshake at the server shows that TLS runs from client to server and does not
    // end at the proxy. The server name carries no port, unlike the Host line.
    EXPECT_TRUE(fServer.Handshakes()[0].completed);
    EXPECT_EQ(fServer.Handshakes()[0].serverName, "localhost");
    EXPECT_TRUE(fHost.Alerts().empty());
}

// A proxy that opens tunnels to the usual secure port only.
class RestrictedProxyExchangeTest : public SecureProxyExchangeTest {
protected:
    // The test server listens on another port than 443, so the proxy answers CONNECT with a 403.
    std::string ExtraConfiguration() const override { return "ConnectPort 443\n"; }
};

TEST_F(RestrictedProxyExchangeTest, RefusedTunnelShowsTheProxysStatusLine) {
    CommandBlockManager block;
    block.SetValue("mode", "getfriends", false);
    EXPECT_EQ(std::unique_ptr<char[]>(JournalExchange(&fHost).SendCommand(&block)), nullptr);
    std::vector<RecordingHost::Alert> alerts = fHost.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    const std::string shown = alerts[0].text;
    EXPECT_EQ(shown.substr(0, shown.find('\n')),
              "Network Error : the proxy refused the secure tunnel to localhost:" +
                  std::to_string(fServer.Port()) + ": \"HTTP/1.1 403 Access violation\".");
    // No connection reached the server, so the refusal came from the proxy itself.
    EXPECT_EQ(fServer.ConnectionsAccepted(), 0u);
}

}  // namespace

namespace {

// A proxy that asks for a user name and password.
class AuthenticatingProxyExchangeTest : public ProxyExchangeTest {
protected:
    std::string ExtraConfiguration() const override { return "BasicAuth kim s3cret\n"; }

    // The first line of the one alert an exchange without the right credentials gave.
    std::string RefusedHeadline(const ProtocolHost::ProxyCredentials& offer) {
        // Alerts add up over calls within one test, so the last one belongs to this exchange. The
        // empty result covers an exchange that gave no alert, where back() would be undefined.
        fHost.proxyCredentials = offer;
        CommandBlockManager block;
        block.SetValue("mode", "getfriends", false);
        EXPECT_EQ(std::unique_ptr<char[]>(JournalExchange(&fHost).SendCommand(&block)), nullptr);
        std::vector<RecordingHost::Alert> alerts = fHost.Alerts();
        if (alerts.empty()) return "";
        return alerts.back().text.substr(0, alerts.back().text.find('\n'));
    }
};

// Keeps the BasicAuth line it inherits and adds only the tunnel, so the credentials are asked for
// on the CONNECT.
class SecureAuthenticatingProxyExchangeTest : public AuthenticatingProxyExchangeTest {
protected:
    bool Secure() const override { return true; }
};

TEST_F(AuthenticatingProxyExchangeTest, PlainRequestsCarryTheCredentials) {
    EXPECT_EQ(RefusedHeadline({}), kProxyAsksForCredentials);
    EXPECT_EQ(RefusedHeadline({"kim", "wrong"}), kProxyRefusedCredentials);
    fHost.proxyCredentials = {"kim", "s3cret"};
    EXPECT_STREQ(Ask("getfriends")->GetValue("friend_1_user", false), "alice");
    // Three exchanges but one connection: the two refused ones were stopped at the proxy.
    EXPECT_EQ(fServer.ConnectionsAccepted(), 1u);
}

TEST_F(SecureAuthenticatingProxyExchangeTest, TheTunnelsRequestCarriesTheCredentials) {
    EXPECT_EQ(RefusedHeadline({}), kProxyAsksForCredentials);
    EXPECT_EQ(RefusedHeadline({"kim", "wrong"}), kProxyRefusedCredentials);
    fHost.proxyCredentials = {"kim", "s3cret"};
    EXPECT_STREQ(Ask("getfriends")->GetValue("friend_1_user", false), "alice");
    // As with plain requests, only the third exchange gets through; without accepted credentials
    // no tunnel to the server is opened.
    EXPECT_EQ(fServer.ConnectionsAccepted(), 1u);
}

}  // namespace
