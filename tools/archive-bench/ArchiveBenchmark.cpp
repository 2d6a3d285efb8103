// Measures, against the journal test server on loopback serving a generated journal of 10,000
// entries: a first sync into a new archive as a ratio to the same exchanges made and parsed
// without a store (goal: at most 1.5), with the writing alone beside it, and searches over the
// archive it made, each query's slowest of many runs (goal: under 10 ms for two characters or
// more).
// Usage: archive_benchmark [ENTRIES]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveSync.h"
#include "CommandSender.h"
#include "JournalArchive.h"
#include "JournalExchange.h"
#include "JournalService.h"
#include "JournalTestServer.h"
#include "ResponseBlockManager.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

class BenchmarkSender : public CommandSender, public ProtocolHost {
public:
    explicit BenchmarkSender(uint16 port) : fServer("127.0.0.1:" + std::to_string(port)) {}
    char* SendCommand(CommandBlockManager* block) override {
        return JournalExchange(this).SendCommand(block);
    }
    Credentials GetCredentials() override { return {"demo", "demo"}; }
    bool UseProxy() override { return false; }
    Server GetServer() override { return {fServer, "/cgi-bin/log.cgi", false}; }
    NetworkFields GetNetworkFields() override { return {"", "", "30"}; }
    void ShowNetworkAlert(const char*, const char* text, const char*) override {
        fprintf(stderr, "alert: %s\n", text);
        exit(1);
    }

private:
    std::string fServer;
};

// The request bodies as the server received them, without the keys every request carries.
std::vector<JournalService::Pairs> RecordedRequests(const JournalTestServer& server) {
    std::vector<JournalService::Pairs> requests;
    for (const std::string& request : server.Requests()) {
        std::string body = request.substr(request.find("\r\n\r\n") + 4);
        if (!body.empty() && body.back() == '\0') body.pop_back();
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

}  // namespace

int main(int argc, char** argv) {
    const int entries = argc > 1 ? atoi(argv[1]) : 10000;
    JournalAccount account = JournalAccount::Demo();
    account.entries.clear();
    account.AddGenerated(entries);
    JournalTestServer server(account);
    if (server.Start() != B_OK) return 1;
    BenchmarkSender sender(server.Port());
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
    if (JournalArchive::OpenExisting(path, &archive) != B_OK) return 1;
    const char* queries[] = {
        "mo", "th",   "caf", "morning", "the river", "\"the river\"", "東京", "garden coffee",
        "zz", "jour", "a"};
    double slowest = 0;
    for (const char* query : queries) {
        std::vector<double> times;
        SearchResult result;
        for (int run = 0; run < 50; run++) {
            const auto start = Clock::now();
            archive->Search("", query, 200, &result);
            times.push_back(Milliseconds(Clock::now() - start));
        }
        const double worst = *std::max_element(times.begin(), times.end());
        if (std::string(query).size() >= 2) slowest = std::max(slowest, worst);
        printf("search %-16s %6lld matches: median %.2f ms, slowest %.2f ms\n", query,
               (long long)result.matches, Median(times), worst);
    }
    printf("slowest search of two characters or more: %.2f ms (goal: under 10 ms)\n", slowest);
    archive.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    return 0;
}
