/*
 * Opens, writes, reads and resizes a file through BFile and checks status codes, positions and
 * bytes. SetUp gives each test an empty directory of its own, and fPath names a file in it that
 * does not exist yet, so a test has to create it first. The steps within a test build on each
 * other and cannot be reordered.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "AttributeDirectory.h"
#include "BFile.h"
#include "FileBytes.h"

namespace {

class BFileTest : public testing::Test {
protected:
    void SetUp() override {
        fDirectory = AttributeDirectory();
        fPath = fDirectory + "/file";
    }
    std::string fDirectory;
    std::string fPath;
};

TEST_F(BFileTest, OpenModes) {
    EXPECT_EQ(BFile(fPath.c_str(), B_READ_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);
    // Creating covers the file alone: a missing parent directory is still an error.
    EXPECT_EQ(BFile((fDirectory + "/no/file").c_str(), B_READ_WRITE | B_CREATE_FILE).InitCheck(),
              B_ENTRY_NOT_FOUND);
    EXPECT_EQ(BFile(fDirectory.c_str(), B_READ_ONLY).InitCheck(), B_IS_A_DIRECTORY);
    {
        BFile created(fPath.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
        ASSERT_EQ(created.InitCheck(), B_OK);
        EXPECT_EQ(created.Write("hello", 5), 5);
    }
    EXPECT_EQ(BFile(fPath.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS).InitCheck(),
              B_FILE_EXISTS);
    {
        BFile appending(fPath.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
        EXPECT_EQ(appending.Write(" you", 4), 4);
    }
    EXPECT_EQ(FileBytes(fPath), "hello you");
    {
        BFile readOnly(fPath.c_str(), B_READ_ONLY);
        EXPECT_LT(readOnly.Write("x", 1), 0);
    }
    { BFile erased(fPath.c_str(), B_READ_WRITE | B_ERASE_FILE); }
    EXPECT_EQ(FileBytes(fPath), "");
    // An access mode of 3 is none of read-only, write-only and read-write.
    EXPECT_EQ(BFile(fPath.c_str(), 3).InitCheck(), B_BAD_VALUE);
}

TEST_F(BFileTest, PositionedAndSequentialAccess) {
    BFile file(fPath.c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(file.Write("0123456789", 10), 10);
    EXPECT_EQ(file.Position(), 10);
    EXPECT_EQ(file.WriteAt(2, "ab", 2), 2);
    // Three bytes before the end of ten is position 7, so the next read gets three bytes although
    // the buffer holds eight.
    EXPECT_EQ(file.Seek(-3, SEEK_FROM_END), 7);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.ReadAt(1, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "1ab4");
    // Reading at the very end gives 0 bytes, not an error.
    EXPECT_EQ(file.ReadAt(10, buffer, 4), 0);
    EXPECT_EQ(file.SetSize(4), B_OK);
    off_t size = 0;
    EXPECT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(file.Sync(), B_OK);
    EXPECT_EQ(file.Seek(0, 9), B_BAD_VALUE);
}

}  // namespace
