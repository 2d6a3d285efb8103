// Whether a failed post may have reached the server: the alert says so, and the caller learns
// it, exactly when the whole request went out and no whole answer came back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ExchangeAlerts.h"
#include "FreePort.h"
#include "JournalExchange.h"
#include "JournalTestServer.h"
#include "RecordingHost.h"
#include "TestCertificates.h"

namespace {

using Behaviour = JournalTestServer::Behaviour;

// GoogleTest builds a new fixture for each test, so the server, its account and the alerts are not
// shared between tests. Within one test, entries and alerts add up from post to post.
class PostOutcomeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fServer.Start(), B_OK);
        fHost.serverHost = "127.0.0.1:" + std::to_string(fServer.Port());
        // A silent server is given up after a second.
        fHost.fields.wait = "1";
    }
    void TearDown() override { fServer.Stop(); }

    // Posts an entry; whether the exchange says it may have arrived.
    bool Post(bool* answered) {
        CommandBlockManager block;
        block.SetValue("mode", "postevent", false);
        block.SetValue("event", "Morning at the lake", true);
        block.SetValue("subject", "Lake", true);
        // Only "year" begins with 'y', so it gets "2026" and the other four keys get "01".
        for (const char* key : {"year", "mon", "day", "hour", "min"})
            block.SetValue(key, key[0] == 'y' ? "2026" : "01", false);
        block.SetValue("ver", "1", false);
        // Starts as true, so a test that expects false also proves that SendEntry wrote its
        // verdict here.
        bool mayHaveArrived = true;
        std::unique_ptr<char[]> reply(JournalExchange(&fHost).SendEntry(&block, &mayHaveArrived));
        *answered = reply != nullptr;
        return mayHaveArrived;
    }

    size_t StoredEntries() { return fServer.Service().Account().entries.size(); }

    static std::string LastLine(const std::string& text) {
        // Without a newline rfind gives npos, and npos + 1 wraps to 0, so the whole text comes
        // back. For "a\nb" the newline is at 1 and substr(2) gives "b".
        return text.substr(text.rfind('\n') + 1);
    }

    JournalTestServer fServer;
    RecordingHost fHost;
};

TEST_F(PostOutcomeTest, AnAnswerMissingAfterTheWholeRequestLeavesTheOutcomeUnknown) {
    // In the last case the server keeps no entry, yet the client sees what it sees in the others:
    // a request sent and no whole answer. So the alert is expected there too.
    const struct {
        Behaviour behaviour;
        bool stored;
    } cases[] = {
        {Behaviour::kHandledThenClose, true},      {Behaviour::kHandledThenReset, true},
        {Behaviour::kHandledThenHalf, true},       {Behaviour::kHandledThenSilence, true},
        {Behaviour::kHandledThenBadGateway, true}, {Behaviour::kCloseWithoutAnswer, false},
    };
    for (const auto& c : cases) {
        const size_t before = StoredEntries();
        fServer.QueueBehaviour(c.behaviour);
        bool answered = true;
        EXPECT_TRUE(Post(&answered)) << int(c.behaviour);
        EXPECT_FALSE(answered);
        // The exact count also rules out a silent second sending, which would give before + 2 in a
        // storing case.
        EXPECT_EQ(StoredEntries(), before + (c.stored ? 1 : 0)) << int(c.behaviour);
        const std::vector<RecordingHost::Alert> alerts = fHost.Alerts();
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(LastLine(alerts.back().text), kEntryMayHaveArrived) << alerts.back().text;
    }
    // One alert per post, six in all. The host collects them over the whole loop, which is why
    // back() above is the current case's alert.
    EXPECT_EQ(fHost.Alerts().size(), std::size(cases));
}

TEST_F(PostOutcomeTest, AWholeAnswerOrARequestThatNeverWentOutIsKnown) {
    bool answered = false;
    EXPECT_FALSE(Post(&answered));
    EXPECT_TRUE(answered);

    // A server's refusal and a gateway's "unavailable" are whole answers.
    fServer.QueueRawReply("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
    EXPECT_FALSE(Post(&answered));
    EXPECT_FALSE(answered);

    // With no server on this port the connection fails before a byte of the request is sent, so
    // the entry cannot have arrived.
    fHost.serverHost = "127.0.0.1:" + std::to_string(FreePort());
    EXPECT_FALSE(Post(&answered));
    EXPECT_FALSE(answered);

    const std::vector<RecordingHost::Alert> alerts = fHost.Alerts();
    // One alert from the 503 and one from the failed connection; the answered first post added
    // none.
    ASSERT_EQ(alerts.size(), 2u);
    for (const auto& alert : alerts)
        EXPECT_EQ(alert.text.find(kEntryMayHaveArrived), std::string::npos) << alert.text;
}

TEST_F(PostOutcomeTest, OtherRequestsNeverSayAnEntryMayHaveArrived) {
    fServer.QueueBehaviour(Behaviour::kHandledThenReset);
    CommandBlockManager block;
    block.SetValue("mode", "getfriends", false);
    EXPECT_EQ(std::unique_ptr<char[]>(JournalExchange(&fHost).SendCommand(&block)), nullptr);
    const std::vector<RecordingHost::Alert> alerts = fHost.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text.find(kEntryMayHaveArrived), std::string::npos) << alerts[0].text;
}

}  // namespace

namespace {

// Inside TLS the same: the request went out whole through the secure stream.
class SecurePostOutcomeTest : public PostOutcomeTest {
protected:
    void SetUp() override {
        const ThrowawayCertificates::Pair pair = TestCertificates().Trusted();
        std::string error;
        ASSERT_EQ(fServer.UseTls(pair.certificate, pair.key, true, &error), B_OK) << error;
        PostOutcomeTest::SetUp();
        fHost.serverHost = "localhost:" + std::to_string(fServer.Port());
        fHost.serverSecure = true;
    }
};

TEST_F(SecurePostOutcomeTest, AnAnswerMissingInsideTlsLeavesTheOutcomeUnknown) {
    for (Behaviour behaviour : {Behaviour::kHandledThenClose, Behaviour::kHandledThenReset}) {
        fServer.QueueBehaviour(behaviour);
        bool answered = true;
        EXPECT_TRUE(Post(&answered)) << int(behaviour);
        EXPECT_FALSE(answered);
    }
    // Both behaviours store the entry they leave unanswered, so 5 is these two on top of three the
    // account held already.
    EXPECT_EQ(StoredEntries(), 5u);
}

}  // namespace
