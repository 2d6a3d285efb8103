// Times SettingsFile::Save and Load of a store as the program keeps it after many log-ons:
// the application and network keys plus a "saved_moods" record of 1,000 moods.
//   settings_benchmark [ROUNDS] [DIRECTORY]
// DIRECTORY (default: a fresh one in $TMPDIR or /tmp) should be on the disk to measure.
#include <stdlib.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SettingsFile.h"

namespace {

// Stored as an int16 together with kMoods + 50, so it can be at most 32,717.
constexpr int kMoods = 1000;

void FillStore(BMessage* store) {
    store->AddString("username", "someone");
    store->AddBool("save_password", true);
    store->AddString("password", "");
    BMessage moods(FourCC("smod"));
    moods.AddInt16("mood_count", kMoods);
    moods.AddInt16("high_mood_id", kMoods + 50);
    // Moods are numbered from 1 and their ids run 50 ahead: mood 1 has id "51" and mood 1000 has
    // id "1050", which agrees with high_mood_id.
    for (int i = 1; i <= kMoods; ++i) {
        moods.AddString(("mood_" + std::to_string(i) + "_id").c_str(), std::to_string(i + 50));
        moods.AddString(("mood_" + std::to_string(i) + "_name").c_str(),
                        "mood name " + std::to_string(i));
    }
    store->AddMessage("saved_moods", &moods);
    store->AddBool("autoformat", true);
    for (const char* origin :
         {"login_window_origin", "settings_window_origin", "writer_window_origin",
          "account_window_origin", "eventeditor_window_origin"})
        store->AddPoint(origin, BPoint(200, 200));
    store->AddPoint("writer_window_size", BPoint(367, 187));
    store->AddPoint("eventeditor_window_size", BPoint(395, 218));
    store->AddString("proxy_address", "proxy.example.net");
    store->AddString("proxy_port", "3128");
    store->AddBool("use_proxy", false);
    store->AddInt16("network_timeout", 10);
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Summary {
    double median;
    double mean;
    double best;
};

// Takes a copy, so sorting leaves the caller's times in the order measured. There must be at least
// one time. For an even count the median is the upper of the middle two: of 50 times, the 26th
// smallest.
Summary Summarise(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    return {times[times.size() / 2], sum / double(times.size()), times.front()};
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to 1, so there is at least one time to
    // summarise.
    int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    std::string directory;
    if (argc > 2) {
        directory = argv[2];
    } else {
        const char* tmp = getenv("TMPDIR");
        // mkdtemp writes the chosen name over the X's in place, so it needs a string that can be
        // changed, and pattern then holds the real path.
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/settings-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return 1;
        directory = pattern;
    }
    // Set before the first SettingsFile is made, so that the store goes under directory and not
    // among the user's own settings.
    setenv("XDG_CONFIG_HOME", directory.c_str(), 1);

    SettingsFile store(nullptr, "settings-bench", B_USER_SETTINGS_DIRECTORY);
    if (store.InitCheck() != B_OK) return 1;
    FillStore(&store);

    std::vector<double> saves, loads;
    status_t saveStatus = B_OK, loadStatus = B_OK;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        saveStatus = store.Save();
        saves.push_back(Milliseconds(std::chrono::steady_clock::now() - start));

        // A new object each round, so Load starts without the values of an earlier one. It is made
        // before the clock is restarted, which keeps its construction out of the time.
        SettingsFile loaded(nullptr, "settings-bench", B_USER_SETTINGS_DIRECTORY);
        start = std::chrono::steady_clock::now();
        loadStatus = loaded.Load();
        loads.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    }

    std::string file = directory + "/settings-bench/Settings";
    // With size 0 the call only tells how many bytes the names need. It gives -1 on failure, which
    // becomes an empty buffer and a count of 0.
    ssize_t listSize = listxattr(file.c_str(), nullptr, 0);
    std::vector<char> names(size_t(std::max<ssize_t>(listSize, 0)));
    int attributes = 0;
    // Each name ends in a null byte, so counting those counts the attributes: "user.a" and
    // "user.b" take 14 bytes with two nulls.
    if (listSize > 0 && listxattr(file.c_str(), names.data(), names.size()) == listSize)
        attributes = int(std::count(names.begin(), names.end(), '\0'));

    Summary save = Summarise(saves), load = Summarise(loads);
    printf("store: %d moods, %zd bytes of data, %d attributes kept, in %s\n", kMoods,
           store.FlattenedSize(), attributes, directory.c_str());
    printf("Save: median %.3f ms, mean %.3f ms, best %.3f ms (status 0x%x)\n", save.median,
           save.mean, save.best, unsigned(saveStatus));
    printf("Load: median %.3f ms, mean %.3f ms, best %.3f ms (status 0x%x)\n", load.median,
           load.mean, load.best, unsigned(loadStatus));
    // Only a directory made here is removed; one named on the command line is kept with its
    // contents.
    if (argc <= 2) std::filesystem::remove_all(directory);
    return 0;
}
