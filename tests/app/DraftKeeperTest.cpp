// The keeper on real files: it writes the latest draft soon after a change, without the writer
// waiting, removes it when asked, flushes at once when told, reports a failing folder once and
// a damaged file on standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DraftKeeper.h"
#include "DraftTestSupport.h"

namespace {

constexpr auto kDelay = std::chrono::milliseconds(100);

bool WaitFor(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The draft on disk, or none.
std::optional<Draft> OnDisk(const DraftStore& store, const std::string& user) {
    Draft draft;
    std::string aside;
    if (store.Read(user, &draft, &aside) != B_OK) return std::nullopt;
    return draft;
}

class Reports {
public:
    DraftKeeper::Listener Listener() {
        return [this](status_t status) {
            std::lock_guard lock(fMutex);
            fStatuses.push_back(status);
        };
    }
    std::vector<status_t> Statuses() {
        std::lock_guard lock(fMutex);
        return fStatuses;
    }

private:
    std::mutex fMutex;
    std::vector<status_t> fStatuses;
};

TEST(DraftKeeper, WritesTheLatestSoonAfterAChangeAndRemovesItWhenAsked) {
    Reports reports;
    DraftKeeper keeper(DraftStore(FreshFolder("keeper")), kDelay, reports.Listener());
    const DraftStore& store = keeper.Store();
    Draft none;
    EXPECT_EQ(keeper.Open("demo", &none), B_ENTRY_NOT_FOUND);
    // Many changes within the delay come out as one file holding the last of them.
    for (int i = 0; i <= 50; i++) keeper.SetEntry("Subject", ("text " + std::to_string(i)).c_str());
    PostOptions options;
    options.moodId = "3";
    keeper.SetOptions(options);
    EXPECT_FALSE(std::filesystem::exists(store.PathOf("demo")));
    ASSERT_TRUE(WaitFor([&] { return OnDisk(store, "demo").has_value(); }));
    std::optional<Draft> written = OnDisk(store, "demo");
    EXPECT_EQ(written->text, "text 50");
    EXPECT_EQ(written->options.moodId, "3");

    // A removal does not wait for the delay.
    keeper.Remove();
    ASSERT_TRUE(WaitFor([&] { return !std::filesystem::exists(store.PathOf("demo")); }));

    // Options alone are no draft; a subject with them is.
    keeper.SetOptions(options);
    EXPECT_EQ(keeper.Flush(), B_OK);
    EXPECT_FALSE(std::filesystem::exists(store.PathOf("demo")));
    keeper.SetEntry("Only a subject", "");
    EXPECT_EQ(keeper.Flush(), B_OK);
    EXPECT_EQ(OnDisk(store, "demo")->subject, "Only a subject");
    EXPECT_TRUE(reports.Statuses().empty());
}

// Opening another user writes what was pending for the first, and each finds only his own.
TEST(DraftKeeper, EachUserOpensHisOwnDraftAndCloseWritesWhatIsPending) {
    const std::string folder = FreshFolder("users");
    {
        DraftKeeper keeper(DraftStore(folder), std::chrono::hours(1), nullptr);
        Draft stored;
        keeper.Open("first", &stored);
        keeper.SetEntry("First's", "entry");
        keeper.Open("second", &stored);
        keeper.SetEntry("Second's", "entry");
        keeper.Close();
        // Nothing is kept while no user is open.
        keeper.SetEntry("Nobody's", "entry");
        ASSERT_EQ(keeper.Open("first", &stored), B_OK);
        EXPECT_EQ(stored.subject, "First's");
        keeper.SetEntry("First's again", "entry");
        // The keeper's end writes what is pending, however long the delay.
    }
    DraftStore store(folder);
    EXPECT_EQ(OnDisk(store, "first")->subject, "First's again");
    EXPECT_EQ(OnDisk(store, "second")->subject, "Second's");
}

TEST(DraftKeeper, AFolderThatCannotBeWrittenIsReportedOnceUntilAWriteSucceeds) {
    const std::string parent = FreshFolder("failing");
    Reports reports;
    DraftKeeper keeper(DraftStore(parent + "/Drafts"), kDelay, reports.Listener());
    Draft stored;
    keeper.Open("demo", &stored);
    {
        ReadOnlyFolder readOnly(parent);
        if (!readOnly.Holds()) GTEST_SKIP() << "no way to make a folder read-only here";
        for (const char* text : {"one", "two", "three"}) {
            keeper.SetEntry("", text);
            EXPECT_NE(keeper.Flush(), B_OK);
        }
        ASSERT_EQ(reports.Statuses().size(), 1u);
        EXPECT_NE(reports.Statuses()[0], B_OK);
    }
    // The keeper's own thread writes the next change, and says the trouble is over.
    keeper.SetEntry("", "five");
    ASSERT_TRUE(WaitFor([&] { return reports.Statuses().size() == 2; }));
    EXPECT_EQ(reports.Statuses()[1], B_OK);
    EXPECT_EQ(OnDisk(keeper.Store(), "demo")->text, "five");
}

TEST(DraftKeeper, ADamagedDraftIsReportedOnStandardErrorAndTheUserStartsEmpty) {
    const std::string folder = FreshFolder("report");
    DraftStore store(folder);
    WriteBytes(store.PathOf("demo"), "not a draft");
    DraftKeeper keeper(DraftStore(folder), kDelay, nullptr);
    Draft stored;
    testing::internal::CaptureStderr();
    EXPECT_EQ(keeper.Open("demo", &stored), B_BAD_DATA);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Quillbeam: the draft " + store.PathOf("demo") +
                        " is damaged; it was moved to " + store.PathOf("demo") + ".damaged\n");
    EXPECT_EQ(FileBytes(store.PathOf("demo") + ".damaged"), "not a draft");
    EXPECT_TRUE(stored.IsEmpty());
    EXPECT_EQ(keeper.Open("demo", &stored), B_ENTRY_NOT_FOUND);
}

}  // namespace
