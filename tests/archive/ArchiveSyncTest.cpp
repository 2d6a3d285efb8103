// Syncs of the archive against the journal test server over real sockets: a first sync in
// pages, a second one that brings exactly what changed, syncs cut short by the server, by a stop
// or by a kill, and an archive rebuilt from a damaged file.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveTestSupport.h"
#include "JournalService.h"

extern char** environ;

namespace {

using Outcome = ArchiveSync::Outcome;
using namespace std::chrono_literals;

constexpr int kGenerated = 1000;

size_t CountStarting(const std::vector<std::string>& bodies, const std::string& start) {
    size_t count = 0;
    for (const std::string& body : bodies) count += body.starts_with(start);
    return count;
}

class ArchiveSyncTest : public testing::Test {
protected:
    void SetUp() override {
        JournalAccount account = JournalAccount::Demo();
        account.AddGenerated(kGenerated);
        fServer = std::make_unique<JournalTestServer>(account);
        ASSERT_EQ(fServer->Start(), B_OK);
        fSender = std::make_unique<ServerSender>(*fServer);
        fPath = FreshArchivePath("sync");
    }

    // Every entry of the archive is the server's, and the word index agrees with them.
    void ExpectConsistent(const std::string& journal = "") {
        const std::vector<ArchivedEntry> stored = ArchiveEntries(fPath, journal);
        std::map<int64, ArchivedEntry> server;
        for (const ArchivedEntry& entry : ServerEntries(*fServer, journal))
            server[entry.itemId] = entry;
        for (const ArchivedEntry& entry : stored) {
            ASSERT_TRUE(server.contains(entry.itemId)) << entry.itemId;
            EXPECT_EQ(entry, server[entry.itemId]);
        }
        std::unique_ptr<JournalArchive> archive;
        ASSERT_EQ(JournalArchive::OpenExisting(fPath, &archive), B_OK);
        EXPECT_EQ(archive->CheckIndex(), B_OK);
    }

    void ExpectMirrored(const std::string& journal = "") {
        EXPECT_EQ(ArchiveEntries(fPath, journal), ServerEntries(*fServer, journal));
        ExpectConsistent(journal);
    }

    JournalService::Pairs Handle(const std::string& body) {
        return fServer->Service().Handle(body + "&user=demo&password=demo");
    }

    std::unique_ptr<JournalTestServer> fServer;
    std::unique_ptr<ServerSender> fSender;
    std::string fPath;
};

TEST_F(ArchiveSyncTest, AFirstSyncBringsAThousandEntriesInPages) {
    std::vector<ArchiveSync::Progress> reports;
    const ArchiveSync::Result result = SyncArchive(
        fSender.get(), fPath, "", [&](const ArchiveSync::Progress& p) { reports.push_back(p); });
    ASSERT_EQ(result.outcome, Outcome::kDone);
    const int64 own = kGenerated + 2;
    EXPECT_EQ(result.fetched, own);
    EXPECT_EQ(result.pending, 0);
    ExpectMirrored();
    // A hundred to a page: eleven listings, the first without a time, then eleven fetches.
    ASSERT_TRUE(fServer->WaitForRequests(22, 10s));
    const std::vector<std::string> bodies = RequestBodies(*fServer);
    ASSERT_EQ(bodies.size(), 22u);
    EXPECT_EQ(bodies[0], "mode=syncitems&ver=1");
    EXPECT_EQ(CountStarting(bodies, "mode=syncitems&lastsync="), 10u);
    EXPECT_EQ(CountStarting(bodies, "mode=getevents&selecttype=syncitems&lastsync="), 11u);
    // Listing counts up to the total, then fetching up to every entry.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().total, own);
    EXPECT_EQ(reports.back().listing, false);
    EXPECT_EQ(reports.back().done, own);
    EXPECT_EQ(reports.back().total, own);
    JournalSyncState state;
    std::unique_ptr<JournalArchive> archive;
    ASSERT_EQ(JournalArchive::OpenExisting(fPath, &archive), B_OK);
    ASSERT_EQ(archive->State("", &state), B_OK);
    EXPECT_GT(state.syncedAt, 0);
    EXPECT_EQ(state.entries, own);
    // The newest change the server listed: the demo account's latest entry.
    EXPECT_EQ(state.lastSync, "2024-05-02 21:05:00");
}

TEST_F(ArchiveSyncTest, ASecondSyncBringsExactlyWhatChanged) {
    ASSERT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kDone);
    ASSERT_TRUE(fServer->WaitForRequests(22, 10s));
    for (int i = 0; i < 3; i++)
        Handle("mode=postevent&event=New+" + std::to_string(i) +
               "&subject=Fresh&year=2030&mon=01&day=0" + std::to_string(i + 1) +
               "&hour=10&min=00&prop_taglist=new%2C+day+" + std::to_string(i) +
               "&security=usemask&allowmask=6&prop_current_mood=calm");
    for (const char* item : {"17", "600"})
        Handle(std::string("mode=editevent&itemid=") + item +
               "&event=Edited+by+the+lake&year=2020&mon=02&day=03&hour=04&min=05"
               "&prop_opt_nocomments=1&prop_opt_backdated=1&security=private");
    Handle("mode=editevent&itemid=1&event=");

    const ArchiveSync::Result result = SyncArchive(fSender.get(), fPath);
    ASSERT_EQ(result.outcome, Outcome::kDone);
    EXPECT_EQ(result.fetched, 5);
    EXPECT_EQ(result.deleted, 1);
    ExpectMirrored();
    EXPECT_EQ(DeletedItemIds(fPath), std::vector<int64>{1});
    // What the server keeps with each entry came with it.
    ArchivedEntry posted, edited;
    std::unique_ptr<JournalArchive> archive;
    ASSERT_EQ(JournalArchive::OpenExisting(fPath, &archive), B_OK);
    const int64 lastPosted = fServer->Service().Account().entries.back().itemId;
    ASSERT_EQ(archive->Entry("", lastPosted, &posted), B_OK);
    EXPECT_EQ(posted.properties.tags, (std::vector<std::string>{"new", "day 2"}));
    EXPECT_EQ(posted.properties.security, "usemask");
    EXPECT_EQ(posted.properties.allowMask, 6u);
    EXPECT_EQ(posted.properties.mood, "calm");
    EXPECT_NE(posted.anum, 0);
    EXPECT_TRUE(posted.url.ends_with(std::to_string(lastPosted * 256 + posted.anum) + ".html"))
        << posted.url;
    ASSERT_EQ(archive->Entry("", 600, &edited), B_OK);
    EXPECT_TRUE(edited.properties.noComments);
    EXPECT_TRUE(edited.properties.backdated);
    EXPECT_EQ(edited.properties.security, "private");
    ASSERT_TRUE(fServer->WaitForRequests(24, 10s));
    const std::vector<std::string> bodies = RequestBodies(*fServer, 22);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_TRUE(bodies[0].starts_with("mode=syncitems&lastsync=")) << bodies[0];
    EXPECT_TRUE(bodies[1].starts_with("mode=getevents&selecttype=syncitems&lastsync="))
        << bodies[1];
    // Nothing changed since: one listing, nothing to bring.
    ASSERT_EQ(SyncArchive(fSender.get(), fPath).fetched, 0);
    ASSERT_TRUE(fServer->WaitForRequests(25, 10s));
    EXPECT_EQ(RequestBodies(*fServer, 24).size(), 1u);
}

// Wherever the server drops the connection, listing or fetching, what came before stays and the
// next sync completes without an entry missing or twice.
TEST_F(ArchiveSyncTest, ADroppedConnectionLosesNothingAndTheNextSyncCompletes) {
    for (size_t dropAt : {size_t(4), size_t(15)}) {
        SCOPED_TRACE(dropAt);
        fPath = FreshArchivePath("dropped");
        const size_t before = fServer->Requests().size();
        for (size_t i = 1; i < dropAt; i++)
            fServer->QueueBehaviour(JournalTestServer::Behaviour::kNormal);
        // Dropped halfway through the answer: a close before it would only send the request
        // again on a new connection.
        fServer->QueueBehaviour(JournalTestServer::Behaviour::kHandledThenHalf);
        const size_t alerts = fSender->host.Alerts().size();
        const ArchiveSync::Result cut = SyncArchive(fSender.get(), fPath);
        EXPECT_EQ(cut.outcome, Outcome::kNoReply);
        EXPECT_GT(fSender->host.Alerts().size(), alerts);
        ExpectConsistent();
        EXPECT_EQ(int64(ArchiveEntries(fPath, "").size()), cut.fetched);
        ASSERT_TRUE(fServer->WaitForRequests(before + dropAt, 10s));
        ASSERT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kDone);
        ExpectMirrored();
    }
}

// Header lines of a request, lower-cased.
bool SaysConnection(const std::string& request, const std::string& value) {
    std::string headers = request.substr(0, request.find("\r\n\r\n") + 2);
    for (char& c : headers) c = char(std::tolower(static_cast<unsigned char>(c)));
    return headers.find("\r\nconnection: " + value + "\r\n") != std::string::npos;
}

// A server that keeps connections serves the whole sync over one for each exchange in flight
// (a listing and two fetches); one that does not gets a connection per exchange once it has shown
// so, and the sync completes either way.
TEST_F(ArchiveSyncTest, TheSyncKeepsItsConnectionsOnlyWhenTheServerDoes) {
    using Behaviour = JournalTestServer::Behaviour;
    const struct {
        const char* name;
        Behaviour behaviour;
        bool keeps;
    } kCases[] = {
        {"keeps", Behaviour::kNormal, true},
        {"closes silently", Behaviour::kCloseAfterReply, false},
        {"says Connection: close", Behaviour::kAnnouncedClose, false},
        {"answers as HTTP/1.0", Behaviour::kHttp10, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fServer->SetDefaultBehaviour(c.behaviour);
        fPath = FreshArchivePath("kept");
        const size_t connectionsBefore = fServer->ConnectionsAccepted();
        const size_t requestsBefore = fServer->Requests().size();
        ASSERT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kDone);
        EXPECT_TRUE(fSender->host.Alerts().empty());
        ExpectMirrored();
        ASSERT_TRUE(fServer->WaitForRequests(requestsBefore + 22, 10s));
        const std::vector<std::string> requests = fServer->Requests();
        ASSERT_EQ(requests.size(), requestsBefore + 22);
        const size_t connections = fServer->ConnectionsAccepted() - connectionsBefore;
        if (c.keeps) {
            EXPECT_LE(connections, 3u);
            for (size_t i = requestsBefore; i < requests.size(); i++)
                EXPECT_TRUE(SaysConnection(requests[i], "keep-alive")) << i;
        } else {
            // Every request on a connection of its own, and a few sent again on a new one after
            // a kept one turned out closed.
            EXPECT_GE(connections, 22u);
            EXPECT_LE(connections, 22u + 3);
            EXPECT_TRUE(SaysConnection(requests.back(), "close"));
        }
    }
}

// A kept connection that the server drops between two requests, or while it handles one, costs
// the sync nothing: the request goes again on a new connection, and the others stay kept.
TEST_F(ArchiveSyncTest, AKeptConnectionDroppedMidSyncIsReplacedAndTheSyncCompletes) {
    using Behaviour = JournalTestServer::Behaviour;
    for (Behaviour drop : {Behaviour::kCloseAfterReply, Behaviour::kHandledThenReset,
                           Behaviour::kHandledThenClose}) {
        SCOPED_TRACE(int(drop));
        fPath = FreshArchivePath("replaced");
        const size_t connectionsBefore = fServer->ConnectionsAccepted();
        const size_t requestsBefore = fServer->Requests().size();
        // Mid-sync, and on a kept connection: a fresh one dropped is a failure, not a retry.
        for (int i = 0; i < 8; i++) fServer->QueueBehaviour(Behaviour::kNormal);
        fServer->QueueBehaviourOnKept(drop);
        ASSERT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kDone);
        EXPECT_TRUE(fSender->host.Alerts().empty());
        ExpectMirrored();
        ASSERT_TRUE(fServer->WaitForRequests(requestsBefore + 22, 10s));
        const std::vector<std::string> requests = fServer->Requests();
        EXPECT_GE(requests.size(), requestsBefore + 22);
        EXPECT_LE(requests.size(), requestsBefore + 23);
        EXPECT_LE(fServer->ConnectionsAccepted() - connectionsBefore, 5u);
        EXPECT_TRUE(SaysConnection(requests.back(), "keep-alive"));
    }
}

// Pages are asked for while others are written: a stop raised once the fourth page is stored
// lets the exchanges under way end, stores none of their pages and makes no other.
TEST_F(ArchiveSyncTest, AStopEndsTheSyncAtThePageItWritesAndTheNextOneGoesOn) {
    std::atomic<bool> stop{false};
    int pages = 0;
    const ArchiveSync::Result stopped = SyncArchive(
        fSender.get(), fPath, "",
        [&](const ArchiveSync::Progress&) {
            if (++pages == 4) stop = true;
        },
        &stop);
    EXPECT_EQ(stopped.outcome, Outcome::kStopped);
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(int64(ArchiveEntries(fPath, "").size()), stopped.fetched);
    {
        std::unique_ptr<JournalArchive> archive;
        ASSERT_EQ(JournalArchive::OpenExisting(fPath, &archive), B_OK);
        JournalSyncState state;
        ASSERT_EQ(archive->State("", &state), B_OK);
        EXPECT_EQ(state.pending, stopped.pending);
    }
    // The four pages written, and at most a listing and two fetches under way.
    EXPECT_LE(fServer->Requests().size(), 7u);
    const ArchiveSync::Result resumed = SyncArchive(fSender.get(), fPath);
    ASSERT_EQ(resumed.outcome, Outcome::kDone);
    EXPECT_EQ(resumed.fetched, kGenerated + 2 - stopped.fetched);
    ExpectMirrored();
}

// The listing and the fetching run at once, and the journal changes under both: entries edited
// and deleted where the fetching has been, is, and has yet to go. The sync brings each entry
// once, and what it missed the next one brings, so that none is lost, doubled or brought back.
TEST_F(ArchiveSyncTest, ChangesDuringASyncAreNeitherLostNorDoubled) {
    int pages = 0;
    const ArchiveSync::Result first =
        SyncArchive(fSender.get(), fPath, "", [&](const ArchiveSync::Progress&) {
            const int page = ++pages;
            if (page > 6) return;
            for (int item : {page, 150 * page + 1, 1000 - page})
                Handle("mode=editevent&itemid=" + std::to_string(item) + "&event=Edited+at+page+" +
                       std::to_string(page) + "&year=2021&mon=03&day=04&hour=05&min=06");
            Handle("mode=editevent&itemid=" + std::to_string(100 * page + 7) + "&event=");
            Handle("mode=postevent&event=Posted+at+page+" + std::to_string(page) +
                   "&subject=New&year=2030&mon=01&day=0" + std::to_string(page) +
                   "&hour=10&min=00");
        });
    ASSERT_EQ(first.outcome, Outcome::kDone);
    ExpectConsistent();
    ASSERT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kDone);
    ExpectMirrored();
}

TEST_F(ArchiveSyncTest, AnotherJournalIsSyncedApartFromTheUsersOwn) {
    ASSERT_EQ(SyncArchive(fSender.get(), fPath, "team_notes").outcome, Outcome::kDone);
    ExpectMirrored("team_notes");
    EXPECT_TRUE(ArchiveEntries(fPath, "").empty());
    ASSERT_TRUE(fServer->WaitForRequests(2, 10s));
    EXPECT_EQ(RequestBodies(*fServer)[0], "mode=syncitems&usejournal=team%5Fnotes&ver=1");
}

TEST_F(ArchiveSyncTest, RefusalsAndUnusableRepliesEndTheSyncWithWhatTheServerSaid) {
    fSender->host.password = "wrong";
    ArchiveSync::Result result = SyncArchive(fSender.get(), fPath);
    EXPECT_EQ(result.outcome, Outcome::kRefused);
    EXPECT_EQ(result.errorMessage, "Invalid password");
    fSender->host.password = "demo";
    fServer->QueueBehaviour(JournalTestServer::Behaviour::kNoSuccess);
    EXPECT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kUnusable);
    fServer->QueueScriptedReply({{"success", "OK"}, {"sync_total", "1"}});
    EXPECT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kUnusable);
    EXPECT_TRUE(ArchiveEntries(fPath, "").empty());
}

// An entry that is listed but never comes (deleted on the server meanwhile, say) is listed again
// once; when it still does not come, the sync ends with it pending and says so.
TEST_F(ArchiveSyncTest, AListedEntryThatNeverComesLeavesTheSyncIncomplete) {
    const JournalService::Pairs listing = {
        {"success", "OK"},           {"sync_total", "1"},
        {"sync_count", "1"},         {"sync_1_item", "L-5000"},
        {"sync_1_action", "create"}, {"sync_1_time", "2031-01-01 00:00:00"}};
    const JournalService::Pairs nothing = {{"success", "OK"}, {"events_count", "0"}};
    for (const auto& reply : {listing, nothing, listing, nothing})
        fServer->QueueScriptedReply(reply);
    const ArchiveSync::Result result = SyncArchive(fSender.get(), fPath);
    EXPECT_EQ(result.outcome, Outcome::kIncomplete);
    EXPECT_EQ(result.pending, 1);
    ASSERT_TRUE(fServer->WaitForRequests(4, 10s));
    EXPECT_EQ(RequestBodies(*fServer)[1],
              "mode=getevents&selecttype=syncitems&lastsync=2030%2D12%2D31%2023%3A59%3A59"
              "&lineendings=unix&ver=1");
}

// A listing page of the given items, each "del" (so that nothing becomes pending and no fetch
// takes a scripted reply meant for the listing), with the counts the server announces.
JournalService::Pairs DeletionPage(const std::vector<std::pair<int64, std::string>>& items,
                                   int total) {
    JournalService::Pairs page = {{"success", "OK"},
                                  {"sync_total", std::to_string(total)},
                                  {"sync_count", std::to_string(items.size())}};
    for (size_t i = 0; i < items.size(); i++) {
        const std::string n = "sync_" + std::to_string(i + 1) + "_";
        page.push_back({n + "item", "L-" + std::to_string(items[i].first)});
        page.push_back({n + "action", "del"});
        page.push_back({n + "time", items[i].second});
    }
    return page;
}

std::string Second(int second) {
    char text[32];
    snprintf(text, sizeof(text), "2031-01-01 %02d:%02d:%02d", second / 3600, second / 60 % 60,
             second % 60);
    return text;
}

// Listings that would never end, or end short of what they announced, end the sync as
// incomplete after as many listing pages as it takes to tell, and it is not noted as synced.
TEST_F(ArchiveSyncTest, AListingThatWouldNotEndEndsTheSyncIncomplete) {
    struct Case {
        const char* name;
        std::vector<JournalService::Pairs> pages;
        size_t listings;
    };
    std::vector<JournalService::Pairs> sameItem, newItems;
    for (int i = 0; i < 200; i++) sameItem.push_back(DeletionPage({{1, Second(i)}}, 1000));
    // Three announced, a page each: three pages and the spare ones are asked for.
    for (int i = 0; i < 40; i++) newItems.push_back(DeletionPage({{5000 + i, Second(i)}}, 3));
    const Case cases[] = {
        {"the same item at ever newer times", sameItem, 2},
        {"new items past the pages the total needs", newItems,
         3 + size_t(ArchiveSync::kListingPagesSpare)},
        {"a page that would not move on",
         {DeletionPage({{5000, Second(10)}}, 5), DeletionPage({{5001, Second(5)}}, 4)},
         2},
        {"an empty page short of its total", {DeletionPage({}, 5)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const JournalService::Pairs& page : c.pages) fServer->QueueScriptedReply(page);
        const ArchiveSync::Result result = SyncArchive(fSender.get(), fPath);
        EXPECT_EQ(result.outcome, Outcome::kIncomplete);
        EXPECT_TRUE(result.listingCut);
        ASSERT_TRUE(fServer->WaitForRequests(fServer->ConnectionsAccepted(), 10s));
        EXPECT_EQ(CountStarting(RequestBodies(*fServer), "mode=syncitems"), c.listings);
        std::unique_ptr<JournalArchive> archive;
        ASSERT_EQ(JournalArchive::OpenExisting(fPath, &archive), B_OK);
        JournalSyncState state;
        ASSERT_EQ(archive->State("", &state), B_OK);
        EXPECT_EQ(state.syncedAt, 0);
    }
}

// Entries the server lists as deleted are kept, marked; when one sync marks more than a few, it
// asks whether to keep the local copies, and takes them out only when told to.
TEST_F(ArchiveSyncTest, DeletedEntriesAreKeptAndManyAskFirst) {
    struct Case {
        const char* name;
        bool all;  // every entry in one page, else twenty of them through the server
        std::optional<bool> answer;
    };
    const Case cases[] = {
        {"twenty deletions", false, std::nullopt},
        {"every entry, kept", true, true},
        {"every entry, taken out", true, false},
    };
    const int64 own = kGenerated + 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kDone);
        std::vector<std::pair<int64, std::string>> every;
        for (int64 item = 1; item <= own + 1; item++)
            if (item != 3) every.push_back({item, Second(int(item))});  // 3 is the club's
        if (c.all) {
            fServer->QueueScriptedReply(DeletionPage(every, int(every.size())));
        } else {
            for (int item = 100; item < 100 + int(ArchiveSync::kAskAboveDeletions); item++)
                Handle("mode=editevent&itemid=" + std::to_string(item) + "&event=");
        }
        std::vector<std::pair<int64, int64>> asked;
        const ArchiveSync::Result result =
            SyncArchive(fSender.get(), fPath, "", nullptr, nullptr, [&](int64 listed, int64 kept) {
                asked.push_back({listed, kept});
                return c.answer.value_or(true);
            });
        ASSERT_EQ(result.outcome, Outcome::kDone);
        const int64 deleted = c.all ? own : ArchiveSync::kAskAboveDeletions;
        EXPECT_EQ(result.deleted, deleted);
        if (!c.answer) {
            EXPECT_TRUE(asked.empty());
        } else {
            EXPECT_EQ(asked, (std::vector<std::pair<int64, int64>>{{own, own}}));
        }
        const bool kept = c.answer.value_or(true);
        EXPECT_EQ(result.erased, kept ? 0 : deleted);
        EXPECT_EQ(int64(ArchiveEntries(fPath, "").size()), own - deleted);
        EXPECT_EQ(int64(DeletedItemIds(fPath).size()), kept ? deleted : 0);
        ExpectConsistent();
        std::unique_ptr<JournalArchive> archive;
        ASSERT_EQ(JournalArchive::OpenExisting(fPath, &archive), B_OK);
        SearchResult found;
        ASSERT_EQ(archive->Search("", "", 10, &found), B_OK);
        EXPECT_EQ(found.matches, own - deleted);
        ASSERT_EQ(archive->Search("", "", 10, &found, {.withDeleted = true, .cancelled = nullptr}),
                  B_OK);
        EXPECT_EQ(found.matches, kept ? own : own - deleted);
    }
}

TEST_F(ArchiveSyncTest, ADamagedArchiveIsSetAsideAndRebuiltByAFreshSync) {
    ASSERT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kDone);
    std::string bytes = ReadBytes(fPath);
    ASSERT_GT(bytes.size(), 200000u);
    for (size_t i = 4096; i < 150000; i += 3) bytes[i] = char(i);
    WriteBytes(fPath, bytes);
    ASSERT_EQ(unlink((fPath + "-shm").c_str()) == 0 || errno == ENOENT, true);
    const ArchiveSync::Result result = SyncArchive(fSender.get(), fPath);
    ASSERT_EQ(result.outcome, Outcome::kDone);
    EXPECT_EQ(result.fetched, kGenerated + 2);
    ExpectMirrored();
    EXPECT_EQ(ReadBytes(fPath + JournalArchive::kDamagedSuffix).size(), bytes.size());
}

// A disk that fills during a sync (here: a file size limit, which fails the write as a full disk
// does) stops the sync with the pages before it kept, and leaves no write-ahead log holding the
// space, though a search's connection stays open (the last one to close would remove the log in
// any case); a sync with room completes the archive.
TEST_F(ArchiveSyncTest, AFullDiskStopsTheSyncAndGivesBackItsLog) {
    std::unique_ptr<JournalArchive> reader;
    ASSERT_EQ(JournalArchive::Open(fPath, &reader), B_OK);
    std::string port = std::to_string(fServer->Port());
    std::string limit = std::to_string(512 * 1024);
    char* arguments[] = {const_cast<char*>(QB_ARCHIVE_SYNC_CHILD), fPath.data(), port.data(),
                         limit.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, QB_ARCHIVE_SYNC_CHILD, nullptr, nullptr, arguments, environ), 0);
    int status = 0;
    ASSERT_GT(waitpid(child, &status, 0), 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    struct stat log;
    ASSERT_EQ(stat((fPath + "-wal").c_str(), &log), 0);
    EXPECT_EQ(log.st_size, 0);
    reader.reset();
    const std::vector<ArchivedEntry> kept = ArchiveEntries(fPath, "");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), size_t(kGenerated));
    ExpectConsistent();
    ASSERT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kDone);
    ExpectMirrored();
}

// A child syncs and is killed at random moments; each time the archive it leaves opens as it
// is (nothing to set aside), holds only the server's entries, and a sync completes it.
TEST_F(ArchiveSyncTest, AKilledSyncLeavesAConsistentArchiveThatResumes) {
    std::string port = std::to_string(fServer->Port());
    auto start = [&] {
        pid_t child = -1;
        char* arguments[] = {const_cast<char*>(QB_ARCHIVE_SYNC_CHILD), fPath.data(), port.data(),
                             nullptr};
        EXPECT_EQ(posix_spawn(&child, QB_ARCHIVE_SYNC_CHILD, nullptr, nullptr, arguments, environ),
                  0);
        return child;
    };
    // How long a whole sync takes here, the quicker of two, so that the kills fall inside one.
    auto whole = std::chrono::microseconds::max();
    for (int run = 0; run < 2; run++) {
        fPath = FreshArchivePath("whole");
        const auto began = std::chrono::steady_clock::now();
        int status = 0;
        ASSERT_TRUE(waitpid(start(), &status, 0) > 0 && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0);
        whole = std::min(whole, std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - began));
        ExpectMirrored();
    }

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64> moment(0, whole.count());
    for (int round = 0; round < 8; round++) {
        fPath = FreshArchivePath("killed");
        const pid_t child = start();
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (access(fPath.c_str(), F_OK) != 0) continue;
        JournalArchive::Opening opening;
        {
            std::unique_ptr<JournalArchive> archive;
            ASSERT_EQ(JournalArchive::Open(fPath, &archive, &opening), B_OK);
        }
        EXPECT_NE(opening, JournalArchive::Opening::kRebuilt) << "round " << round;
        ExpectConsistent();
        ASSERT_EQ(SyncArchive(fSender.get(), fPath).outcome, Outcome::kDone);
        ExpectMirrored();
    }
}

}  // namespace
