// The background ask for friends' new entries against the journal test server over real
// sockets. The status hook hands each step to the test and waits there until the test asks for
// the next one, so the server can be changed between two asks without any clock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FriendsCheck.h"
#include "JournalTestServer.h"
#include "RecordingHost.h"
#include "StringCoding.h"

namespace {

using namespace std::chrono_literals;
using State = FriendsCheck::State;
using Behaviour = JournalTestServer::Behaviour;

constexpr auto kGuard = 20s;

// The hooks of a check, as the test sees them.
class Steps {
public:
    // The status hook: the step waits until the test has taken it and asked for the next.
    void Report(const FriendsCheck::Status& status) {
        std::unique_lock lock(fLock);
        fReported.push_back(status);
        fChanged.notify_all();
        const size_t mine = fReported.size();
        fChanged.wait(lock, [&] { return fReleased || fAllowed >= mine; });
    }
    // The next step's status; the check goes on past the one taken before.
    FriendsCheck::Status Next() {
        std::unique_lock lock(fLock);
        fAllowed = fTaken;
        fChanged.notify_all();
        EXPECT_TRUE(fChanged.wait_for(lock, kGuard, [&] { return fReported.size() > fTaken; }));
        if (fReported.size() <= fTaken) return {State::kOff, -1, "no step"};
        return fReported[fTaken++];
    }
    // Lets every step go on without waiting for the test.
    void Release() {
        std::lock_guard lock(fLock);
        fReleased = true;
        fChanged.notify_all();
    }
    // Forgets every step, for a new check.
    void Reset() {
        std::lock_guard lock(fLock);
        fReported.clear();
        fTaken = fAllowed = 0;
        fReleased = false;
    }
    void News() {
        std::lock_guard lock(fLock);
        fNews++;
    }
    int NewsCount() {
        std::lock_guard lock(fLock);
        return fNews;
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<FriendsCheck::Status> fReported;
    size_t fTaken = 0;
    size_t fAllowed = 0;
    bool fReleased = false;
    int fNews = 0;
};

// The "lastupdate" a request sent, decoded; "(none)" for a request without one.
std::string SentLastUpdate(const std::string& request) {
    const size_t key = request.find("lastupdate=");
    if (key == std::string::npos) return "(none)";
    const size_t start = key + strlen("lastupdate=");
    const size_t end = request.find('&', start);
    std::string value = request.substr(start, end == std::string::npos ? end : end - start);
    if (!value.empty() && value.back() == '\0') value.pop_back();
    std::unique_ptr<char[]> decoded(DecodeString(value.c_str()));
    return decoded.get();
}

class FriendsCheckTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fServer.Start(), B_OK);
        fHost->serverHost = "127.0.0.1:" + std::to_string(fServer.Port());
        fServer.Service().SetCheckInterval(1);
        // An exchange that no cancel ended would outlast the guard of StopsAtOnce.
        fHost->fields.wait = "60";
    }
    void TearDown() override {
        fSteps.Release();
        fCheck.reset();
    }

    // A check whose server second lasts `second`, with the setting and the screen as given.
    void MakeCheck(std::chrono::microseconds second, std::function<bool()> enabled = {},
                   std::function<bool()> locked = {}) {
        FriendsCheck::Hooks hooks;
        hooks.enabled = std::move(enabled);
        hooks.screenLocked = std::move(locked);
        hooks.news = [this] { fSteps.News(); };
        hooks.status = [this](const FriendsCheck::Status& status) { fSteps.Report(status); };
        fCheck =
            std::make_unique<FriendsCheck>(fHost, std::move(hooks), FriendsCheck::Pace{second});
    }

    std::vector<std::string> Asks() const { return fServer.RequestsInArrivalOrder(); }

    // Stops the check on a thread of its own and tells whether that ended within the guard.
    bool StopsAtOnce(const std::function<void()>& stop) {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        std::thread stopper([&] {
            stop();
            std::lock_guard guard(lock);
            done = true;
            ended.notify_all();
        });
        bool inTime;
        {
            std::unique_lock guard(lock);
            inTime = ended.wait_for(guard, kGuard, [&] { return done; });
        }
        stopper.join();
        return inTime;
    }

    JournalTestServer fServer;
    std::shared_ptr<RecordingHost> fHost = std::make_shared<RecordingHost>();
    Steps fSteps;
    std::unique_ptr<FriendsCheck> fCheck;
};

// One ask per step, as the server stands after `before`.
struct Step {
    const char* what;
    std::function<void(JournalTestServer&)> before;
    State state;
    int32 nextSeconds;
    const char* sentLastUpdate;  // nullptr: the "lastupdate" the previous answer gave
    int newsSoFar;
};

TEST_F(FriendsCheckTest, AsksWaitsAndBacksOffAsTheAnswersSay) {
    auto nothing = [](JournalTestServer&) {};
    auto failing = [](JournalTestServer& server) {
        server.QueueBehaviour(Behaviour::kCloseWithoutAnswer);
    };
    const Step steps[] = {
        {"first ask", nothing, State::kNothingNew, 60, "", 0},
        {"nothing new", nothing, State::kNothingNew, 60, JournalService::kNoFriendsUpdate, 0},
        {"a friend posts",
         [](JournalTestServer& server) { ASSERT_TRUE(server.Service().PostAsFriend("alice")); },
         State::kNews, 60, JournalService::kNoFriendsUpdate, 1},
        {"seen since", nothing, State::kNothingNew, 60, nullptr, 1},
        {"a longer interval",
         [](JournalTestServer& server) { server.Service().SetCheckInterval(300); },
         State::kNothingNew, 300, nullptr, 1},
        {"a failure doubles the wait", failing, State::kFailed, 600, nullptr, 1},
        {"and again", failing, State::kFailed, 1200, nullptr, 1},
        {"and again", failing, State::kFailed, 2400, nullptr, 1},
        {"up to an hour", failing, State::kFailed, 3600, nullptr, 1},
        {"and no more", failing, State::kFailed, 3600, nullptr, 1},
        {"a refusal backs off too",
         [](JournalTestServer& server) {
             server.QueueScriptedReply({{"success", "FAIL"}, {"errmsg", "Try later"}});
         },
         State::kFailed, 3600, nullptr, 1},
        {"an answer brings the interval back", nothing, State::kNothingNew, 300, nullptr, 1},
        {"an interval beyond a day",
         [](JournalTestServer& server) { server.Service().SetCheckInterval(2'000'000'000); },
         State::kNothingNew, FriendsCheck::kLongestWait, nullptr, 1},
        {"whose failure doubles nothing past it", failing, State::kFailed,
         FriendsCheck::kLongestWait, nullptr, 1},
        {"back to five minutes",
         [](JournalTestServer& server) { server.Service().SetCheckInterval(300); },
         State::kNothingNew, 300, nullptr, 1},
        {"a second friend's post after a failure",
         [](JournalTestServer& server) { ASSERT_TRUE(server.Service().PostAsFriend("bob")); },
         State::kNews, 300, nullptr, 2},
    };
    MakeCheck(1us);
    fCheck->Start();
    std::string lastAnswer;
    for (size_t i = 0; i < std::size(steps); i++) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.what);
        step.before(fServer);
        const FriendsCheck::Status status = fSteps.Next();
        EXPECT_EQ(status.state, step.state);
        EXPECT_EQ(status.nextSeconds, step.nextSeconds);
        ASSERT_TRUE(fServer.WaitForRequests(i + 1, kGuard));
        const std::vector<std::string> asks = Asks();
        ASSERT_EQ(asks.size(), i + 1) << "one ask per step";
        EXPECT_NE(asks.back().find("mode=checkfriends"), std::string::npos);
        const std::string sent = SentLastUpdate(asks.back());
        if (step.sentLastUpdate != nullptr) {
            EXPECT_EQ(sent, step.sentLastUpdate);
        } else if (status.state != State::kFailed) {
            EXPECT_NE(sent, std::string(JournalService::kNoFriendsUpdate));
        }
        EXPECT_EQ(fSteps.NewsCount(), step.newsSoFar);
        if (status.state == State::kFailed) {
            EXPECT_FALSE(status.detail.empty());
        }
    }
    EXPECT_TRUE(fHost->Alerts().empty()) << "a background ask never alerts";
}

// A wait of the shortest length (60 server seconds of 10 ms) holds back the second ask for
// longer than the window; it comes after it.
TEST_F(FriendsCheckTest, NeverAsksAgainSoonerThanTheShortestWait) {
    MakeCheck(10ms);
    fSteps.Release();
    fCheck->Start();
    ASSERT_TRUE(fServer.WaitForRequests(1, kGuard));
    EXPECT_FALSE(fServer.WaitForRequests(2, 300ms)) << "asked again within the shortest wait";
    EXPECT_TRUE(fServer.WaitForRequests(2, kGuard));
}

TEST_F(FriendsCheckTest, StopEndsAWaitOrAnExchangeAtOnceAndHaltEndsForGood) {
    struct Case {
        const char* what;
        bool held;  // the server holds the ask: the check is inside its exchange
        bool halt;  // the quit's Halt, from another thread, before the join
    };
    for (const Case& test :
         {Case{"log off while waiting", false, false}, Case{"log off during the ask", true, false},
          Case{"quit while waiting", false, true}, Case{"quit during the ask", true, true}}) {
        SCOPED_TRACE(test.what);
        const size_t before = Asks().size();
        // Waiting: a minute of real seconds before the first ask. Asking: at once, and held.
        if (test.held) fServer.QueueBehaviour(Behaviour::kHeld);
        MakeCheck(test.held ? 1us : 1s);
        fSteps.Release();
        fCheck->Start();
        if (test.held) {
            ASSERT_TRUE(fServer.WaitForHeld(1, kGuard));
        }
        EXPECT_TRUE(StopsAtOnce([&] {
            if (test.halt) fCheck->Halt();
            fCheck->Stop();
        }));
        if (test.held) {
            fServer.ReleaseHeld();
            ASSERT_TRUE(fServer.WaitForRequests(before + 1, kGuard));
        }
        const size_t asked = test.held ? 1 : 0;
        if (test.halt) {
            MakeCheck(1us);
            fCheck->Halt();
            fCheck->Start();
            EXPECT_FALSE(fServer.WaitForRequests(before + asked + 1, 200ms))
                << "asked after the quit";
        }
        EXPECT_EQ(Asks().size(), before + asked);
        fCheck.reset();
    }
}

// A quit the user takes back ("Don't Quit") resumes the round the quit's Halt ended; a check
// halted while no round ran stays idle.
TEST_F(FriendsCheckTest, ResumeAfterHaltBeginsTheHaltedRoundAgain) {
    const size_t before = Asks().size();
    MakeCheck(1us);
    fSteps.Release();
    fCheck->Halt();
    fCheck->Resume();
    EXPECT_FALSE(fServer.WaitForRequests(before + 1, 200ms)) << "asked with no round halted";
    fCheck->Start();
    ASSERT_TRUE(fServer.WaitForRequests(before + 1, kGuard));
    fCheck->Halt();
    const size_t halted = Asks().size();
    fCheck->Resume();
    EXPECT_TRUE(fServer.WaitForRequests(halted + 1, kGuard)) << "the round did not begin again";
    fCheck.reset();
}

TEST_F(FriendsCheckTest, AsksNothingWhileTheSettingIsOffOrTheScreenLocked) {
    struct Case {
        const char* what;
        bool enabled;
        bool locked;
        State state;
    };
    for (const Case& test : {Case{"setting off", false, false, State::kOff},
                             Case{"screen locked", true, true, State::kPaused}}) {
        SCOPED_TRACE(test.what);
        MakeCheck(
            1us, [&] { return test.enabled; }, [&] { return test.locked; });
        fCheck->Start();
        for (int look = 0; look < 3; look++) {
            const FriendsCheck::Status status = fSteps.Next();
            EXPECT_EQ(status.state, test.state);
            EXPECT_EQ(status.nextSeconds, FriendsCheck::kShortestWait);
        }
        fSteps.Release();
        fCheck.reset();
        fSteps.Reset();
    }
    EXPECT_EQ(Asks().size(), 0u);
}

}  // namespace

namespace {

TEST(FriendsPageTest, IsTheServersBaseAddressAndTheUsersFriendsPath) {
    struct Case {
        const char* host;
        bool secure;
        const char* user;
        const char* page;
    };
    for (const Case& test : {
             Case{"www.dayleaf.com", false, "demo", "http://www.dayleaf.com/~demo/friends"},
             Case{"127.0.0.1:8443", true, "kim_2", "https://127.0.0.1:8443/~kim_2/friends"},
             Case{"[::1]:8080", false, "Kim", "http://[::1]:8080/~Kim/friends"},
             // A typed name cannot change the address's meaning.
             Case{"host", false, "a b?c#d/../e", "http://host/~a%20b%3Fc%23d%2F..%2Fe/friends"},
         }) {
        EXPECT_EQ(FriendsCheck::FriendsPage(test.host, test.secure, test.user), test.page)
            << test.user;
    }
}

}  // namespace
