// What start-up does with a settings file it cannot read, on real files: damaged content is kept
// aside before anything is written and the store starts over; a file that cannot be read for
// another reason stays exactly as it is and is never saved over.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "PermissionsBind.h"
#include "SettingsDirectory.h"
#include "SettingsFile.h"
#include "SettingsStartup.h"

namespace {

// Returns the value by its stored length, so a terminating zero byte that was stored with it stays
// in the string. A missing attribute gives "(none)", and so does one longer than the 256-byte
// buffer, since getxattr fails for both.
std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t length = getxattr(path.c_str(), name, value, sizeof(value));
    return length < 0 ? "(none)" : std::string(value, size_t(length));
}

class SettingsStartupTest : public SettingsDirectory {
protected:
    // The folder has to exist before a test body runs, because the tests write fPath through
    // ofstream, which creates no missing folders.
    void SetUp() override {
        SettingsDirectory::SetUp();
        std::filesystem::create_directories(fDirectory);
    }

    // What a user's earlier run saved.
    std::string ValidData() {
        // Flattened to a string rather than saved, so that the tests can lengthen or cut the bytes
        // before they put them on disk themselves.
        SettingsFile store(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
        store.AddString("username", "dora");
        store.AddPoint("login_window_origin", BPoint(40, 50));
        std::string data;
        EXPECT_EQ(store.Flatten(&data), B_OK);
        return data;
    }
};

TEST_F(SettingsStartupTest, DamagedContentIsKeptAsideBeforeAnythingIsWritten) {
    const std::string valid = ValidData();
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(17);
    std::string noise(4096, '\0');
    for (char& c : noise) c = char(random());
    const struct {
        const char* what;
        std::string data;
        // 0 leaves the file as long as its data. The last case asks for 64 * 1024 * 1024 + 1 =
        // 67108865 bytes, which takes hardly any disk space.
        off_t size;  // beyond the data: a sparse file of this size
    } cases[] = {
        {"a trailing stray byte", valid + "x", 0},
        {"cut short", valid.substr(0, valid.size() / 2), 0},
        {"random bytes", noise, 0},
        {"over the size limit", valid, off_t(64) * 1024 * 1024 + 1},
    };
    // The cases share fPath and the kept copy's name, so from the second case on Load must also
    // replace the copy left by the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream closes at the end of this statement, so the data is on file before
        // truncate extends it with zero bytes.
        std::ofstream(fPath, std::ios::binary | std::ios::trunc) << c.data;
        if (c.size > 0) {
            ASSERT_EQ(truncate(fPath.c_str(), c.size), 0);
        }
        // Length 5 counts the terminating zero of "dora", which is why the check on the kept copy
        // builds its string with an explicit length.
        ASSERT_EQ(setxattr(fPath.c_str(), "user.username", "dora", 5, 0), 0);
        // Read before Load, which puts another file at this path.
        const std::string original = FileBytes(fPath);

        auto store = NewStore();
        // Gives the store something to lose: IsEmpty below holds only if Load clears what was
        // there before.
        store->AddString("stale", "from before");
        const SettingsStartup startup = SettingsStartup::Load(store.get());
        EXPECT_EQ(startup.GetOutcome(), SettingsStartup::Outcome::kKeptAside);
        EXPECT_EQ(startup.Reason(), B_BAD_DATA);
        EXPECT_TRUE(startup.MaySave());
        EXPECT_TRUE(store->IsEmpty()) << "the defaults go in from nothing";
        EXPECT_EQ(startup.AlertText(), "The settings file \"" + fPath +
                                           "\" is damaged and could not be read. It has been "
                                           "kept as \"" +
                                           fPath +
                                           ".damaged\", and the default settings are in use.");

        // The newest damaged copy is the one kept, bytes and attributes as they were.
        const std::string kept = fPath + SettingsStartup::kDamagedSuffix;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure, here
        // up to 64 MiB each.
        EXPECT_TRUE(FileBytes(kept) == original);
        EXPECT_EQ(Attribute(kept, "user.username"), std::string("dora", 5));
        SettingsFile fresh(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
        EXPECT_EQ(fresh.Load(), B_OK) << "a new, readable file in its place";
        EXPECT_TRUE(fresh.IsEmpty());
    }
}

TEST_F(SettingsStartupTest, AFileThatCannotBeOpenedIsLeftAsItIsAndNeverSavedOver) {
    const std::string valid = ValidData();
    const struct {
        const char* what;
        bool unreadable;  // else a directory in its place
        status_t reason;
        const char* text;
    } cases[] = {
        {"unreadable", true, B_PERMISSION_DENIED, "Permission denied"},
        {"a directory", false, B_IS_A_DIRECTORY, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left a file or a folder with content; remove_all clears either
        // and accepts a path that doesn't exist.
        std::filesystem::remove_all(fPath);
        if (c.unreadable) {
            if (!PermissionsBind(fDirectory)) {
                printf("[ skipped  ] %s: file permissions do not bind this process\n", c.what);
                // Goes on to the next case, where GTEST_SKIP would leave the whole test and drop
                // the directory case, which needs no permissions.
                continue;
            }
            std::ofstream(fPath, std::ios::binary) << valid;
            // Mode 0 comes after the write, since a bound process could not open the file for
            // writing afterwards.
            ASSERT_EQ(chmod(fPath.c_str(), 0), 0);
        } else {
            std::filesystem::create_directories(fPath + "/inside");
        }

        auto store = NewStore();
        const SettingsStartup startup = SettingsStartup::Load(store.get());
        EXPECT_EQ(startup.GetOutcome(), SettingsStartup::Outcome::kLeftInPlace);
        EXPECT_EQ(startup.Reason(), c.reason);
        EXPECT_FALSE(startup.MaySave());
        EXPECT_EQ(startup.AlertText(),
                  "The settings file \"" + fPath + "\" could not be read (" + c.text +
                      "). It has been left as it is, and settings changed now will not be saved.");
        EXPECT_FALSE(std::filesystem::exists(fPath + SettingsStartup::kDamagedSuffix));
        if (c.unreadable) {
            // Readable again for the comparison; without this FileBytes would return "" and the
            // check would fail on an untouched file.
            ASSERT_EQ(chmod(fPath.c_str(), 0600), 0);
            EXPECT_TRUE(FileBytes(fPath) == valid);
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(fPath + "/inside"));
        }
    }
}

TEST_F(SettingsStartupTest, AReadableFileOrAFirstRunNeedsNoWord) {
    auto first = NewStore();
    // Nothing has been written to fPath yet, so this is the first run; it reports kLoaded just as
    // a readable file does.
    SettingsStartup startup = SettingsStartup::Load(first.get());
    EXPECT_EQ(startup.GetOutcome(), SettingsStartup::Outcome::kLoaded);
    EXPECT_TRUE(startup.AlertText().empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(fPath)) << "created on the first run";

    const std::string valid = ValidData();
    std::ofstream(fPath, std::ios::binary | std::ios::trunc) << valid;
    auto store = NewStore();
    startup = SettingsStartup::Load(store.get());
    EXPECT_EQ(startup.GetOutcome(), SettingsStartup::Outcome::kLoaded);
    EXPECT_TRUE(startup.MaySave());
    EXPECT_TRUE(startup.AlertText().empty());
    // Shows that the values came from the file, as a store that merely started empty would also
    // pass the checks above.
    EXPECT_TRUE(store->HasString("username"));
    EXPECT_FALSE(std::filesystem::exists(fPath + SettingsStartup::kDamagedSuffix));
}

}  // namespace
