// Measures, against the journal test server on loopback serving a generated journal of 10,000
// entries with two or three tags each: a first sync into a new archive as a ratio to the same
// exchanges made one after another over kept connections and parsed, without a store (goal: at
// most 1.3), with the writing alone beside it; the same sync over TLS as a ratio to the plain one
// (goal: at most 1.2); searches over the archive it made and over one of 50,000 entries, each
// query run by turns with the same statements through the bare SQLite C API on the same file
// (goals: a 99th percentile under 10 ms for two characters or more at 50,000 entries, and a
// median at most 1.1 times the bare one's); and the GUI thread's longest gap, as a 1 ms timer on it
// sees it, while the Archive window syncs the journal into a new archive and a user types into its
// search field (goal: no stall of 16 ms or more), beside the gap while idle. Exits with 0 only when
// every goal is met. Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. Usage:
// archive_benchmark [ENTRIES [SEARCHED_ENTRIES]]
#include <sqlite3.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveQuery.h"
#include "ArchiveSync.h"
#include "BApplication.h"
#include "BAutolock.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "BenchmarkSender.h"
#include "CommandSender.h"
#include "DLArchiveWindow.h"
#include "EntryProperties.h"
#include "GuiBenchmarkMain.h"
#include "GuiThread.h"
#include "JournalArchive.h"
#include "JournalExchange.h"
#include "JournalService.h"
#include "JournalTestServer.h"
#include "KeptConnections.h"
#include "OS.h"
#include "ResponseBlockManager.h"
#include "ThrowawayCertificates.h"
#include "TickRecorder.h"
#include "ViewWidget.h"
#include "WindowSnapshot.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The request bodies as the server received them, without the keys every request carries.
std::vector<JournalService::Pairs> RecordedRequests(const JournalTestServer& server) {
    std::vector<JournalService::Pairs> requests;
    for (const std::string& request : server.Requests()) {
        std::string body = request.substr(request.find("\r\n\r\n") + 4);
        JournalService::Pairs pairs;
        for (auto& pair : JournalService::ParseForm(body))
            if (pair.first != "user" && pair.first != "password" && pair.first != "clientversion")
                pairs.push_back(std::move(pair));
        requests.push_back(std::move(pairs));
    }
    return requests;
}

double TimeSync(BenchmarkSender* sender, const std::string& path, int64* fetched) {
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    const auto start = Clock::now();
    std::unique_ptr<JournalArchive> archive;
    if (JournalArchive::Open(path, &archive) != B_OK) exit(1);
    const std::atomic<bool> stop{false};
    const ArchiveSync::Result result = ArchiveSync(sender, archive.get(), "").Run(stop);
    const double elapsed = Milliseconds(Clock::now() - start);
    if (result.outcome != ArchiveSync::Outcome::kDone) exit(1);
    *fetched = result.fetched;
    return elapsed;
}

// The same exchanges, over connections kept as a sync keeps them, each reply parsed into its pairs
// as every caller does, and nothing stored.
double TimeRaw(BenchmarkSender* sender, const std::vector<JournalService::Pairs>& requests) {
    const auto start = Clock::now();
    KeptConnections connections;
    for (const JournalService::Pairs& pairs : requests) {
        CommandBlockManager block;
        for (const auto& [key, value] : pairs) block.SetValue(key.c_str(), value.c_str(), true);
        std::optional<ExchangeFailure> failure;
        std::unique_ptr<char[]> reply(sender->SendKeptCommand(&block, &failure, &connections));
        ResponseBlockManager parsed(reply.get());
        if (parsed.GetValue("success", false) == nullptr) exit(1);
    }
    return Milliseconds(Clock::now() - start);
}

// The sync's writing alone: the same entries stored into a new archive in pages of the same size,
// and indexed at the end as a first sync does, without the network.
double TimeStore(const JournalAccount& account, const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    std::vector<std::vector<SyncedEvent>> pages(1);
    for (const JournalAccount::Entry& entry : account.entries) {
        if (pages.back().size() == JournalService::kDefaultPageLimit) pages.emplace_back();
        SyncedEvent event{entry.itemId, entry.eventTime, entry.subject, entry.event};
        event.properties.tags = SplitTags(entry.properties.front().second);
        pages.back().push_back(std::move(event));
    }
    const auto start = Clock::now();
    std::unique_ptr<JournalArchive> archive;
    if (JournalArchive::Open(path, &archive) != B_OK || archive->DeferWordsIfEmpty() != B_OK)
        exit(1);
    for (const std::vector<SyncedEvent>& page : pages)
        if (archive->StoreEntries("", page) != B_OK) exit(1);
    if (archive->IndexDeferredWords() != B_OK) exit(1);
    return Milliseconds(Clock::now() - start);
}

// The smallest, the middle, the 99th percentile and the largest of some times.
struct Spread {
    double min, median, p99, max;

    explicit Spread(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        min = values.front();
        median = values[values.size() / 2];
        p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
        max = values.back();
    }

    std::string Text() const {
        char text[96];
        snprintf(text, sizeof(text), "min %.2f, median %.2f, p99 %.2f, max %.2f ms", min, median,
                 p99, max);
        return text;
    }
};

double Median(std::vector<double> values) { return Spread(std::move(values)).median; }

// The statements a search of the user's own journal runs (with deleted entries left out), made
// through the SQLite C API alone on a connection of its own, prepared once like the archive's.
class BareSearch {
public:
    explicit BareSearch(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &fConnection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            exit(1);
        sqlite3_exec(fConnection, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        const char* sql[] = {
            "SELECT id FROM journals WHERE name = ?1",
            "SELECT item_id, event_time, highlight(entry_words, 0, char(1), char(2)),"
            " snippet(entry_words, 1, char(1), char(2), '…', 24), deleted,"
            " highlight(entry_words, 2, char(1), char(2)) FROM entry_words"
            " CROSS JOIN entries ON entries.id = entry_words.rowid WHERE entry_words MATCH ?4"
            " AND entry_words.rowid BETWEEN ?1 AND ?2 AND (?5 OR NOT deleted)"
            " ORDER BY entry_words.rowid DESC LIMIT ?3",
            "SELECT EXISTS(SELECT 1 FROM entries WHERE journal = ?1 AND deleted)",
            "SELECT count(*) FROM (SELECT 1 FROM entry_words WHERE entry_words MATCH ?3"
            " AND rowid BETWEEN ?1 AND ?2 LIMIT ?4)"};
        for (int i = 0; i < 4; i++)
            if (sqlite3_prepare_v2(fConnection, sql[i], -1, &fStatements[i], nullptr) != SQLITE_OK)
                exit(1);
    }
    ~BareSearch() {
        for (sqlite3_stmt* statement : fStatements) sqlite3_finalize(statement);
        sqlite3_close(fConnection);
    }

    // The rows and the count, as the archive reads them.
    int64 Search(const std::string& typed, int32 limit, std::vector<FoundEntry>* rows) {
        rows->clear();
        const std::string query = ArchiveQuery::FromTyped(typed);
        sqlite3_stmt* journal = fStatements[0];
        sqlite3_bind_text(journal, 1, "", 0, SQLITE_STATIC);
        const int64 id = sqlite3_step(journal) == SQLITE_ROW ? sqlite3_column_int64(journal, 0) : 0;
        sqlite3_reset(journal);
        const int64 lowest = id << 50, highest = ((id + 1) << 50) - 1;
        sqlite3_stmt* select = fStatements[1];
        sqlite3_bind_int64(select, 1, lowest);
        sqlite3_bind_int64(select, 2, highest);
        sqlite3_bind_int(select, 3, limit);
        sqlite3_bind_text(select, 4, query.data(), int(query.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(select, 5, 0);
        while (sqlite3_step(select) == SQLITE_ROW)
            rows->push_back({sqlite3_column_int64(select, 0), Text(select, 1), Text(select, 2),
                             Text(select, 3), sqlite3_column_int64(select, 4) != 0,
                             Text(select, 5)});
        sqlite3_reset(select);
        sqlite3_stmt* marked = fStatements[2];
        sqlite3_bind_int64(marked, 1, id);
        sqlite3_step(marked);
        if (sqlite3_column_int64(marked, 0) != 0) exit(1);  // the generated journal has none
        sqlite3_reset(marked);
        sqlite3_stmt* count = fStatements[3];
        sqlite3_bind_int64(count, 1, lowest);
        sqlite3_bind_int64(count, 2, highest);
        sqlite3_bind_text(count, 3, query.data(), int(query.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(count, 4, JournalArchive::kCountedMatches + 1);
        const int64 counted =
            sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
        sqlite3_reset(count);
        return counted;
    }

private:
    static std::string Text(sqlite3_stmt* statement, int column) {
        const unsigned char* text = sqlite3_column_text(statement, column);
        return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                             size_t(sqlite3_column_bytes(statement, column)))
                               : "";
    }

    sqlite3* fConnection = nullptr;
    sqlite3_stmt* fStatements[4] = {};
};

// Every query run by turns through the archive and through the bare API on the file at path.
// Returns whether the goals are met: for two characters or more, a 99th percentile under 10 ms
// when checkTime, and a median at most 1.1 times the bare one's.
bool MeasureSearches(const std::string& path, int entries, bool checkTime) {
    std::unique_ptr<JournalArchive> archive;
    if (JournalArchive::OpenExisting(path, &archive) != B_OK) exit(1);
    BareSearch bare(path);
    const char* queries[] = {
        "mo", "th",   "caf",     "morning", "the river", "\"the river\"", "東京", "garden coffee",
        "zz", "jour", "holiday", "a"};
    constexpr int kRuns = 200;
    double worstP99 = 0, worstRatio = 0;
    printf("searches of %d entries (%d runs each, by turns with the bare SQLite C API):\n", entries,
           kRuns);
    for (const char* query : queries) {
        std::vector<double> ours, theirs;
        SearchResult found;
        std::vector<FoundEntry> rows;
        for (int run = 0; run < kRuns; run++) {
            auto start = Clock::now();
            archive->Search("", query, DLArchiveWindow::kShownRows, &found);
            ours.push_back(Milliseconds(Clock::now() - start));
            start = Clock::now();
            bare.Search(query, DLArchiveWindow::kShownRows, &rows);
            theirs.push_back(Milliseconds(Clock::now() - start));
        }
        if (rows.size() != found.entries.size()) exit(1);
        const Spread mine(ours), base(theirs);
        const double ratio = mine.median / base.median;
        if (std::string(query).size() >= 2) {
            worstP99 = std::max(worstP99, mine.p99);
            worstRatio = std::max(worstRatio, ratio);
        }
        printf("  %-16s %5lld%s matches: %s; bare: median %.2f ms; ratio %.2f\n", query,
               (long long)found.matches, found.moreMatches ? "+" : " ", mine.Text().c_str(),
               base.median, ratio);
    }
    printf(
        "  of two characters or more: slowest p99 %.2f ms (goal: under 10 ms at 50,000 "
        "entries), largest ratio %.2f (goal: at most 1.1)\n",
        worstP99, worstRatio);
    return (!checkTime || worstP99 < 10) && worstRatio <= 1.1;
}

// The GUI thread's longest gap while idle for half a second, and while the Archive window syncs
// the journal into a new archive and a key is typed into its search field every 50 ms.
void MeasureStalls(const std::shared_ptr<BenchmarkSender>& sender, const std::string& path,
                   double* idle, double* syncing, double* syncMs) {
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    auto* window = new DLArchiveWindow(sender);
    window->Show();
    WindowSnapshot::SavePng(window, "/dev/null");
    auto* recorder = GuiThread::Call([] {
        auto* made = new TickRecorder;
        made->Start();
        return made;
    });
    snooze(500000);
    *idle = GuiThread::Call([recorder] { return recorder->longestMs; });

    GuiThread::Call([recorder] { recorder->Reset(); });
    const auto start = Clock::now();
    window->SetArchive(path);
    window->Opened();
    const char* keys = "morning garden coffee";
    for (int i = 0;; i++) {
        {
            BAutolock lock(window);
            if (!window->IsSyncing()) break;
        }
        if (i % 5 == 0) {
            const char key = keys[(i / 5) % 21];
            GuiThread::Post([widget = window->SearchField()->TextView()->_Widget(), key] {
                QTest::keyClick(widget->Content(), key == ' ' ? Qt::Key_Space : Qt::Key(key - 32));
            });
        }
        snooze(10000);
    }
    *syncMs = Milliseconds(Clock::now() - start);
    WindowSnapshot::SavePng(window, "/dev/null");
    *syncing = GuiThread::Call([recorder] { return recorder->longestMs; });
    GuiThread::Call([recorder] { delete recorder; });
    window->Lock();
    window->Quit();
}

// A first sync of the journal over TLS and the same over plain HTTP, by turns, each from a test
// server of its own; whether the ratio of their medians is at most 1.2.
bool MeasureSecureSync(const JournalAccount& account, const std::string& path) {
    char folder[] = "/tmp/archive-benchmark-tls-XXXXXX";
    if (mkdtemp(folder) == nullptr) exit(1);
    ThrowawayCertificates certificates;
    std::string error;
    JournalTestServer plain(account), secure(account);
    if (certificates.Make(folder, &error) != B_OK ||
        secure.UseTls(certificates.Trusted().certificate, certificates.Trusted().key, true,
                      &error) != B_OK) {
        fprintf(stderr, "%s\n", error.c_str());
        exit(1);
    }
    setenv("SSL_CERT_FILE", certificates.AuthorityFile().c_str(), 1);
    if (plain.Start() != B_OK || secure.Start() != B_OK) exit(1);
    BenchmarkSender plainSender(plain.Port()), secureSender(secure.Port(), true);
    int64 fetched = 0;
    TimeSync(&secureSender, path, &fetched);
    const size_t connections = secure.ConnectionsAccepted();
    std::vector<double> plainSyncs, secureSyncs;
    for (int round = 0; round < 5; round++) {
        plainSyncs.push_back(TimeSync(&plainSender, path, &fetched));
        secureSyncs.push_back(TimeSync(&secureSender, path, &fetched));
    }
    const double ratio = Median(secureSyncs) / Median(plainSyncs);
    printf(
        "first sync over TLS: %s (%zu connections, each with a TLS handshake, for %zu "
        "exchanges); over plain HTTP: %s; ratio of medians %.2f (goal: at most 1.2)\n",
        Spread(secureSyncs).Text().c_str(), connections, secure.Requests().size() / 6,
        Spread(plainSyncs).Text().c_str(), ratio);
    plain.Stop();
    secure.Stop();
    std::filesystem::remove_all(folder);
    return ratio <= 1.2;
}

// A first sync of the journal's entries from a test server into a new archive at path.
void SyncOnce(int entries, const std::string& path, double* ms) {
    JournalAccount account = JournalAccount::Demo();
    account.entries.clear();
    account.AddGenerated(entries);
    account.TagEntries();
    JournalTestServer server(account);
    if (server.Start() != B_OK) exit(1);
    BenchmarkSender sender(server.Port());
    int64 fetched = 0;
    *ms = TimeSync(&sender, path, &fetched);
    if (fetched != entries) exit(1);
}

void Run(int entries, int searchedEntries, int* result) {
    JournalAccount account = JournalAccount::Demo();
    account.entries.clear();
    account.AddGenerated(entries);
    account.TagEntries();
    JournalTestServer server(account);
    if (server.Start() != B_OK) return;
    const auto shared = std::make_shared<BenchmarkSender>(server.Port());
    BenchmarkSender& sender = *shared;
    const std::string path = "/tmp/archive-benchmark-" + std::to_string(getpid()) + ".archive";

    int64 fetched = 0;
    TimeSync(&sender, path, &fetched);
    const std::vector<JournalService::Pairs> requests = RecordedRequests(server);
    printf("a first sync's connections: %zu for %zu exchanges\n", server.ConnectionsAccepted(),
           requests.size());
    std::vector<double> syncs, raws, stores;
    for (int round = 0; round < 5; round++) {
        raws.push_back(TimeRaw(&sender, requests));
        stores.push_back(TimeStore(account, path));
        syncs.push_back(TimeSync(&sender, path, &fetched));
    }
    const double sync = Median(syncs), raw = Median(raws), store = Median(stores);
    const bool syncMet = sync / raw <= 1.3;
    printf(
        "first sync of %lld entries in %zu exchanges: %s; the same exchanges without a "
        "store: %s; ratio of medians %.2f (goal: at most 1.3)\n",
        (long long)fetched, requests.size(), Spread(syncs).Text().c_str(),
        Spread(raws).Text().c_str(), sync / raw);
    printf(
        "  the writing alone (the same pages stored, the word index built at the end, no "
        "network): %.0f ms, %.2f of the exchanges; the sync is %.2f of it\n",
        store, store / raw, sync / store);

    const bool secureMet = MeasureSecureSync(account, path);

    bool searchMet = MeasureSearches(path, entries, false);
    if (searchedEntries > 0) {
        const std::string large = path + "-large";
        double largeSync = 0;
        SyncOnce(searchedEntries, large, &largeSync);
        printf("first sync of %d entries: %.0f ms\n", searchedEntries, largeSync);
        searchMet = MeasureSearches(large, searchedEntries, true) && searchMet;
        for (const char* suffix : {"", "-wal", "-shm"}) unlink((large + suffix).c_str());
    }

    double idle = 0, syncing = 0, windowSync = 0;
    MeasureStalls(shared, path, &idle, &syncing, &windowSync);
    printf(
        "GUI thread longest gap: idle %.2f ms; while the Archive window synced %d entries "
        "(%.0f ms) and a user typed: %.2f ms (goal: under 16 ms)\n",
        idle, entries, windowSync, syncing);
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    printf("goals: first sync %s, secure sync %s, searches %s, GUI thread %s\n",
           syncMet ? "met" : "MISSED", secureMet ? "met" : "MISSED", searchMet ? "met" : "MISSED",
           syncing < 16 ? "met" : "MISSED");
    *result = syncMet && secureMet && searchMet && syncing < 16 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? atoi(argv[1]) : 10000;
    const int searchedEntries = argc > 2 ? atoi(argv[2]) : 50000;
    return RunGuiBenchmark("application/x-vnd.qb-archive-bench", [entries, searchedEntries] {
        int result = 1;
        Run(entries, searchedEntries, &result);
        return result;
    });
}
