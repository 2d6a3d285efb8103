/*
 * Checks the calls that replace, remove and rename entries, with attention to what is left on disk
 * afterwards. replace_file writes to a neighbour with ".tmp" added to the name and then renames it
 * over the target, so the tests look at both names. set_entry_aside moves a file to a free name
 * built from a given suffix. Results are read back with FileBytes and ModeOf, not through the
 * calls under test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AttributeDirectory.h"
#include "FileBytes.h"
#include "ReplaceEntry.h"

namespace {

// Keeps the permission bits and the set-id and sticky bits, and drops the file type. If stat
// fails, the failure is recorded but the value returned means nothing.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The umask for the length of a test.
class ScopedUmask {
public:
    // umask gives back the mask it replaces, so one call both sets and saves.
    explicit ScopedUmask(mode_t mask) : fPrevious(umask(mask)) {}
    ~ScopedUmask() { umask(fPrevious); }

private:
    mode_t fPrevious;
};

TEST(ReplaceFile, PutsTheWholeContentInPlaceWithExactlyTheMode) {
    const std::string root = AttributeDirectory();
    const std::string path = root + "/file";
    {
        // Nothing is masked here, so 0600 must hold without help from the umask.
        ScopedUmask open(0);
        ASSERT_EQ(replace_file(path.c_str(), "first", 5, 0600), B_OK);
    }
    EXPECT_EQ(FileBytes(path), "first");
    EXPECT_EQ(ModeOf(path), 0600u);

    // A temporary file an interrupted call left, longer and open to all, gives nothing of itself
    // to the next file.
    std::ofstream(path + ".tmp") << "left over from a crash, and much longer";
    std::filesystem::permissions(path + ".tmp", std::filesystem::perms::all);
    // The length is given so that the zero byte in the middle is part of the content.
    const std::string binary("a\0b", 3);
    ASSERT_EQ(replace_file(path.c_str(), binary.data(), binary.size(), 0600), B_OK);
    EXPECT_EQ(FileBytes(path), binary);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A null pointer is accepted with a size of 0 and gives an empty file. The mode follows the
    // new call, not the 0600 of the file replaced.
    ASSERT_EQ(replace_file(path.c_str(), nullptr, 0, 0640), B_OK);
    EXPECT_EQ(FileBytes(path), "");
    EXPECT_EQ(ModeOf(path), 0640u);
}

TEST(ReplaceFile, AFailureLeavesTheOldFileAndNoTemporary) {
    const std::string root = AttributeDirectory();
    EXPECT_EQ(replace_file((root + "/missing/file").c_str(), "x", 1, 0600), B_ENTRY_NOT_FOUND);
    // The name is taken by a directory: the rename fails, and the temporary goes.
    std::filesystem::create_directory(root + "/taken");
    std::ofstream(root + "/taken/inside") << "kept";
    // Just some failure is asked for; the code depends on what the rename reports.
    EXPECT_NE(replace_file((root + "/taken").c_str(), "x", 1, 0600), B_OK);
    EXPECT_EQ(FileBytes(root + "/taken/inside"), "kept");
    EXPECT_FALSE(std::filesystem::exists(root + "/taken.tmp"));
    EXPECT_EQ(replace_file("", "x", 1, 0600), B_BAD_VALUE);
}

TEST(RemoveEntry, RemovesAndSaysWhenThereWasNothing) {
    const std::string root = AttributeDirectory();
    std::ofstream(root + "/file") << "x";
    EXPECT_EQ(remove_entry((root + "/file").c_str()), B_OK);
    EXPECT_FALSE(std::filesystem::exists(root + "/file"));
    EXPECT_EQ(remove_entry((root + "/file").c_str()), B_ENTRY_NOT_FOUND);
}

TEST(SetEntryAside, TakesTheFirstFreeNameAndNeverReplacesOne) {
    const std::string root = AttributeDirectory();
    const std::string path = root + "/draft";
    const char* expected[] = {"/draft.damaged", "/draft.damaged-2", "/draft.damaged-3"};
    std::ofstream(root + "/draft.damaged-2") << "there before";
    for (int round = 0; round < 2; round++) {
        std::ofstream(path) << "round " << round;
        std::string aside;
        ASSERT_EQ(set_entry_aside(path.c_str(), "damaged", &aside), B_OK);
        // Round 0 takes the plain name. In round 1 that one is used and "-2" was there from the
        // start, so the third name is next.
        EXPECT_EQ(aside, root + expected[round == 0 ? 0 : 2]);
        EXPECT_EQ(FileBytes(aside), "round " + std::to_string(round));
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(FileBytes(root + "/draft.damaged-2"), "there before");
    std::string aside;
    EXPECT_EQ(set_entry_aside(path.c_str(), "damaged", &aside), B_ENTRY_NOT_FOUND);
}

}  // namespace
