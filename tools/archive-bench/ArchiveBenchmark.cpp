// Measures, against the journal test server on loopback serving a generated journal of 10,000
// entries: a first sync into a new archive as a ratio to the same exchanges made and parsed
// without a store (goal: at most 1.5), with the writing alone beside it; searches over the
// archive it made, each query's slowest of many runs (goal: under 10 ms for two characters or
// more); and the GUI thread's longest gap, as a 1 ms timer on it sees it, while the Archive
// window syncs the journal into a new archive and a user types into its search field (goal: no
// stall of 16 ms or more), beside the gap while idle. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
// Usage: archive_benchmark [ENTRIES]
#include <unistd.h>

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveSync.h"
#include "BApplication.h"
#include "BAutolock.h"
#include "BTextControl.h"
#include "BTextView.h"
#include "BenchmarkSender.h"
#include "CommandSender.h"
#include "DLArchiveWindow.h"
#include "GuiBenchmarkMain.h"
#include "GuiThread.h"
#include "JournalArchive.h"
#include "JournalExchange.h"
#include "JournalService.h"
#include "JournalTestServer.h"
#include "OS.h"
#include "ResponseBlockManager.h"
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

// The same exchanges, each reply parsed into its pairs as every caller does, and nothing stored.
double TimeRaw(BenchmarkSender* sender, const std::vector<JournalService::Pairs>& requests) {
    const auto start = Clock::now();
    for (const JournalService::Pairs& pairs : requests) {
        CommandBlockManager block;
        for (const auto& [key, value] : pairs) block.SetValue(key.c_str(), value.c_str(), true);
        std::unique_ptr<char[]> reply(sender->SendCommand(&block));
        ResponseBlockManager parsed(reply.get());
        if (parsed.GetValue("success", false) == nullptr) exit(1);
    }
    return Milliseconds(Clock::now() - start);
}

// The sync's writing alone: the same entries stored into a new archive in pages of the same size,
// without the network.
double TimeStore(const JournalAccount& account, const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    std::vector<std::vector<SyncedEvent>> pages(1);
    for (const JournalAccount::Entry& entry : account.entries) {
        if (pages.back().size() == JournalService::kDefaultPageLimit) pages.emplace_back();
        pages.back().push_back({entry.itemId, entry.eventTime, entry.subject, entry.event});
    }
    const auto start = Clock::now();
    std::unique_ptr<JournalArchive> archive;
    if (JournalArchive::Open(path, &archive) != B_OK) exit(1);
    for (const std::vector<SyncedEvent>& page : pages)
        if (archive->StoreEntries("", page) != B_OK) exit(1);
    return Milliseconds(Clock::now() - start);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

void Run(int entries, int* result) {
    JournalAccount account = JournalAccount::Demo();
    account.entries.clear();
    account.AddGenerated(entries);
    JournalTestServer server(account);
    if (server.Start() != B_OK) return;
    const auto shared = std::make_shared<BenchmarkSender>(server.Port());
    BenchmarkSender& sender = *shared;
    const std::string path = "/tmp/archive-benchmark-" + std::to_string(getpid()) + ".archive";

    int64 fetched = 0;
    TimeSync(&sender, path, &fetched);
    const std::vector<JournalService::Pairs> requests = RecordedRequests(server);
    std::vector<double> syncs, raws, stores;
    for (int round = 0; round < 5; round++) {
        raws.push_back(TimeRaw(&sender, requests));
        stores.push_back(TimeStore(account, path));
        syncs.push_back(TimeSync(&sender, path, &fetched));
    }
    const double sync = Median(syncs), raw = Median(raws), store = Median(stores);
    printf(
        "first sync of %lld entries in %zu exchanges: %.0f ms; the same exchanges without a "
        "store: %.0f ms; ratio %.2f (goal: at most 1.5)\n",
        (long long)fetched, requests.size(), sync, raw, sync / raw);
    printf(
        "  the writing alone (the same pages stored, word index included, no network): %.0f "
        "ms, %.2f of the exchanges\n",
        store, store / raw);

    std::unique_ptr<JournalArchive> archive;
    if (JournalArchive::OpenExisting(path, &archive) != B_OK) return;
    const char* queries[] = {
        "mo", "th",   "caf", "morning", "the river", "\"the river\"", "東京", "garden coffee",
        "zz", "jour", "a"};
    double slowest = 0;
    for (const char* query : queries) {
        std::vector<double> times;
        SearchResult found;
        for (int run = 0; run < 50; run++) {
            const auto start = Clock::now();
            archive->Search("", query, DLArchiveWindow::kShownRows, &found);
            times.push_back(Milliseconds(Clock::now() - start));
        }
        const double worst = *std::max_element(times.begin(), times.end());
        if (std::string(query).size() >= 2) slowest = std::max(slowest, worst);
        printf("search %-16s %6lld matches: median %.2f ms, slowest %.2f ms\n", query,
               (long long)found.matches, Median(times), worst);
    }
    printf("slowest search of two characters or more: %.2f ms (goal: under 10 ms)\n", slowest);
    archive.reset();

    double idle = 0, syncing = 0, windowSync = 0;
    MeasureStalls(shared, path, &idle, &syncing, &windowSync);
    printf(
        "GUI thread longest gap: idle %.2f ms; while the Archive window synced %d entries "
        "(%.0f ms) and a user typed: %.2f ms (goal: under 16 ms)\n",
        idle, entries, windowSync, syncing);
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    *result = slowest < 10 && syncing < 16 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? atoi(argv[1]) : 10000;
    return RunGuiBenchmark("application/x-vnd.qb-archive-bench", [entries] {
        int result = 1;
        Run(entries, &result);
        return result;
    });
}
