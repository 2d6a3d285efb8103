// Measures the export of a generated archive in each format, each run in a process of its own:
// the time and the memory it takes beyond what the process held before it began (peak resident
// size less the size before), at 10,000 entries (goals: 2 s and 50 MiB for each format), and the
// memory at 1,000 beside 50,000 entries (goal: flat, within 8 MiB). Exits with 0 only when every
// goal is met.
// Usage: export_benchmark [ENTRIES]
//        export_benchmark --one FORMAT ARCHIVE TARGET   (the measured run, in its own process)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveExport.h"
#include "JournalArchive.h"

namespace {

constexpr double kGoalSeconds = 2.0;
constexpr double kGoalMiB = 50.0;
constexpr double kFlatMiB = 8.0;

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key) && line[std::strlen(key)] == ':')
            return std::atol(line.c_str() + std::strlen(key) + 1);
    return 0;
}

// Entries of a few paragraphs, some with markup, a subject each, three a day.
void MakeArchive(const std::string& path, int count) {
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    std::unique_ptr<JournalArchive> archive;
    if (JournalArchive::Open(path, &archive) != B_OK) std::exit(2);
    archive->DeferWordsIfEmpty();
    const std::string paragraph =
        "We walked down to the lake before breakfast, and the water was still; the market "
        "opened late, and the bridge was full of people going to work. ";
    std::vector<SyncedEvent> page;
    for (int i = 1; i <= count; i++) {
        const int day = i / 3;
        char time[32];
        std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:00:00", 2000 + day / 336,
                      1 + day / 28 % 12, 1 + day % 28, 8 + i % 3 * 4);
        std::string text = "<p>" + paragraph + paragraph + "</p>\n<p><b>Later:</b> " + paragraph +
                           "<a href=\"https://example.org/" + std::to_string(i) +
                           "\">a link</a></p>\n" + paragraph;
        page.push_back({i, time, "Entry number " + std::to_string(i) + ": a day out", text});
        if (page.size() == 500 || i == count) {
            if (archive->StoreEntries("", page) != B_OK) std::exit(2);
            page.clear();
        }
    }
    archive->IndexDeferredWords();
}

int RunOne(const char* format, const char* archive, const char* target) {
    const long before = StatusKiB("VmRSS");
    ExportRequest request;
    request.archivePath = archive;
    request.format = ExportFormatNamed(format).value_or(ExportFormat::kMarkdown);
    request.user = "bench";
    request.target = target;
    const auto start = std::chrono::steady_clock::now();
    const ExportResult result = ArchiveExport::Run(request, nullptr, nullptr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.status != B_OK) return 2;
    std::printf("%lld %.3f %.2f\n", static_cast<long long>(result.entries), seconds,
                double(StatusKiB("VmHWM") - before) / 1024.0);
    return 0;
}

struct Measure {
    long long entries = 0;
    double seconds = 0;
    double extraMiB = 0;
};

Measure Measured(const char* self, const char* format, const std::string& archive,
                 const std::string& folder) {
    const std::string target = folder + "/" + format;
    std::filesystem::remove_all(target);
    const std::string command =
        std::string("'") + self + "' --one " + format + " '" + archive + "' '" + target + "'";
    FILE* pipe = popen(command.c_str(), "r");
    Measure measure;
    if (pipe == nullptr || std::fscanf(pipe, "%lld %lf %lf", &measure.entries, &measure.seconds,
                                       &measure.extraMiB) != 3)
        measure.entries = -1;
    if (pipe != nullptr) pclose(pipe);
    std::filesystem::remove_all(target);
    return measure;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--one") == 0) return RunOne(argv[2], argv[3], argv[4]);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string folder = std::filesystem::temp_directory_path().string() + "/export-bench-" +
                               std::to_string(getpid());
    std::filesystem::create_directories(folder);
    bool met = true;
    std::printf("%-9s %8s %9s %10s %14s %14s\n", "format", "entries", "seconds", "extra MiB",
                "MiB at 1,000", "MiB at 50,000");
    const std::string main = folder + "/main.archive";
    const std::string small = folder + "/small.archive";
    const std::string large = folder + "/large.archive";
    MakeArchive(main, entries);
    MakeArchive(small, 1000);
    MakeArchive(large, 50000);
    for (const char* format : {"markdown", "json", "html"}) {
        const Measure timed = Measured(argv[0], format, main, folder);
        const Measure few = Measured(argv[0], format, small, folder);
        const Measure many = Measured(argv[0], format, large, folder);
        std::printf("%-9s %8lld %9.3f %10.2f %14.2f %14.2f\n", format, timed.entries, timed.seconds,
                    timed.extraMiB, few.extraMiB, many.extraMiB);
        met = met && timed.entries == entries && few.entries == 1000 && many.entries == 50000 &&
              timed.seconds <= kGoalSeconds && timed.extraMiB <= kGoalMiB &&
              many.extraMiB - few.extraMiB <= kFlatMiB;
    }
    std::filesystem::remove_all(folder);
    std::printf(met ? "every goal met\n" : "a goal was missed\n");
    return met ? 0 : 1;
}
