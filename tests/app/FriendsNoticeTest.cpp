// The friends check end to end: the application logged on to the journal test server, with the
// check's minute made a few milliseconds, its notices read back from a bus of the test's own by
// a monitor (no notification server answers there, so nothing is shown and nothing fails).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BAutolock.h"
#include "BStringView.h"
#include "DLAccount.h"
#include "DLSettings.h"
#include "DLViewFriends.h"
#include "FriendsCheck.h"
#include "JournalAppTest.h"
#include "NotificationWatch.h"
#include "PrivateBus.h"
#include "SettingsFile.h"
#include "TestDirectories.h"

namespace {

using namespace std::chrono_literals;

class FriendsNoticeTest : public JournalAppTest {
protected:
    void SetUp() override {
        const std::string directory = TestDirectories::Current().Root() + "/notice-bus";
        std::filesystem::create_directories(directory);
        bus = std::make_unique<PrivateBus>(directory);
        ASSERT_TRUE(bus->Running());
        watch = std::make_unique<NotificationWatch>(bus->Address());
        ASSERT_TRUE(watch->Watching());
        // The application's notifier takes the session bus as it is made.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
        JournalAppTest::SetUp();
        server.Service().SetCheckInterval(1);
        app->FriendsChecker()->SetPace({1ms});
        // Its thread starts at its first showing; until then the statuses wait in its queue.
        harness.OnAppThread([this] {
            app->AccountWindow()->Show();
            app->AccountWindow()->Hide();
        });
    }

    size_t Asks() const {
        size_t asks = 0;
        for (const std::string& request : server.Requests())
            asks += request.find("mode=checkfriends") != std::string::npos;
        return asks;
    }
    bool WaitForAsks(size_t count, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Asks() < count)
            if (!server.WaitForRequests(server.Requests().size() + 1,
                                        std::chrono::duration_cast<std::chrono::milliseconds>(
                                            end - std::chrono::steady_clock::now())))
                return false;
        return true;
    }
    std::string State() {
        BAutolock lock(app->AccountWindow());
        return app->AccountWindow()->FriendsView()->CheckStateView()->Text();
    }

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<NotificationWatch> watch;
};

TEST_F(FriendsNoticeTest, OneNoticePerNewsUntilTheSettingOrTheLogOffEndsTheAsks) {
    Type("demo", "demo");
    LogOn();
    ASSERT_TRUE(WaitForAsks(2)) << "the check did not ask";
    ASSERT_TRUE(WaitUntil([&] { return State() == "nothing new"; })) << State();
    EXPECT_TRUE(watch->Get().notices.empty()) << "a notice before any news";

    ASSERT_TRUE(server.Service().PostAsFriend("alice"));
    ASSERT_TRUE(watch->WaitFor([](const auto& seen) { return !seen.notices.empty(); }));
    const NotificationWatch::Notice notice = watch->Get().notices[0];
    EXPECT_EQ(notice.summary, "New entries from friends");
    EXPECT_EQ(notice.body, "demo's friends have written new entries.");
    EXPECT_EQ(notice.icon, "quillbeam");
    EXPECT_EQ(notice.actions, (std::vector<std::string>{"default", "Open Friends Page"}));
    const size_t afterNews = Asks();
    ASSERT_TRUE(WaitForAsks(afterNews + 3));
    EXPECT_EQ(watch->Get().notices.size(), 1u) << "one notice per news";
    EXPECT_FALSE(AnAlertIsShown());

    harness.OnAppThread([&] {
        BAutolock lock(app->SettingsWindow());
        app->SettingsWindow()->Settings()->ReplaceBool("check_friends", false);
    });
    ASSERT_TRUE(WaitUntil([&] { return State() == "off (see Settings)"; })) << State();
    const size_t whileOff = Asks();
    EXPECT_FALSE(server.WaitForRequests(server.Requests().size() + 1, 300ms))
        << "asked with the setting off";
    EXPECT_EQ(Asks(), whileOff);

    harness.Post(kMsgLogOff);
    harness.OnAppThread([] {});
    EXPECT_LT(find_thread("FriendsCheck"), 0);
}

}  // namespace
