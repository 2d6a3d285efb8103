/*
 * Writes attributes through BNode and looks at them from the other side with getxattr and
 * setxattr, so that the stored form is pinned as well as the interface. An attribute lives under
 * its name with "user." in front, and its value starts with a four-character type code. SetUp
 * makes a new file for each test, so no attributes carry over. The last test checks locking
 * between openers in this process and in a forked one.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "AttributeDirectory.h"
#include "BFile.h"
#include "BNode.h"
#include "TypeConstants.h"

namespace {

class BNodeTest : public testing::Test {
protected:
    void SetUp() override {
        fPath = AttributeDirectory() + "/node";
        std::ofstream(fPath) << "data";
    }

    // Reads past BNode, straight from the kernel, with the type code still in front. A missing
    // attribute gives "<missing>", which keeps it apart from one that is empty.
    std::string RawAttribute(const char* kernelName) const {
        char buffer[256];
        ssize_t size = getxattr(fPath.c_str(), kernelName, buffer, sizeof(buffer));
        return size < 0 ? std::string("<missing>") : std::string(buffer, size_t(size));
    }

    // Rewinds first, so a node that was listed before starts again from its first name. The loop
    // must end in B_ENTRY_NOT_FOUND; any other status is a failure, not the end of the list. The
    // set drops the order, which the tests do not rely on.
    std::set<std::string> ListedNames(BNode& node) const {
        std::set<std::string> names;
        EXPECT_EQ(node.RewindAttrs(), B_OK);
        char name[B_ATTR_NAME_LENGTH];
        status_t status;
        while ((status = node.GetNextAttrName(name)) == B_OK) names.insert(name);
        EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
        return names;
    }

    std::string fPath;
};

TEST_F(BNodeTest, AttributeIsStoredAsUserXattrWithTypeCodeBeforeTheBytes) {
    BNode node(fPath.c_str());
    ASSERT_EQ(node.InitCheck(), B_OK);
    const int16 value = 7;
    ASSERT_EQ(node.WriteAttr("moods:high", B_INT16_TYPE, 0, &value, sizeof(value)), 2);

    // Four bytes of type code, then the int16 7 with its low byte first. The length 6 is given
    // because the value holds a zero byte, where a plain C string would stop.
    EXPECT_EQ(RawAttribute("user.moods:high"), std::string("SHRT\x07\x00", 6));
    attr_info info;
    ASSERT_EQ(node.GetAttrInfo("moods:high", &info), B_OK);
    EXPECT_EQ(info.type, B_INT16_TYPE);
    EXPECT_EQ(info.size, 2);
    int16 read = 0;
    EXPECT_EQ(node.ReadAttr("moods:high", B_INT16_TYPE, 0, &read, sizeof(read)), 2);
    EXPECT_EQ(read, 7);
}

// The attribute is changed behind an open node, first to a longer value and then to a shorter one.
// A size or value remembered from an earlier call would make the later checks fail.
TEST_F(BNodeTest, ReadsSeeChangesMadeByOthers) {
    BNode node(fPath.c_str());
    ASSERT_EQ(node.WriteAttr("v", B_INT32_TYPE, 0, "\1\0\0\0", 4), 4);
    attr_info info;
    int32 value = 0;
    ASSERT_EQ(node.GetAttrInfo("v", &info), B_OK);
    ASSERT_EQ(node.ReadAttr("v", B_INT32_TYPE, 0, &value, sizeof(value)), 4);
    EXPECT_EQ(value, 1);
    // Twelve bytes are four of type code and eight of value, hence the size of 8 below.
    ASSERT_EQ(setxattr(fPath.c_str(), "user.v", "LONG\2\0\0\0\0\0\0\0", 12, 0), 0);
    ASSERT_EQ(node.GetAttrInfo("v", &info), B_OK);
    EXPECT_EQ(info.size, 8);
    int64 wide = 0;
    ASSERT_EQ(node.ReadAttr("v", B_INT32_TYPE, 0, &wide, sizeof(wide)), 8);
    ASSERT_EQ(setxattr(fPath.c_str(), "user.v", "LONG\3\0\0\0", 8, 0), 0);
    ASSERT_EQ(node.ReadAttr("v", B_INT32_TYPE, 0, &value, sizeof(value)), 4);
    EXPECT_EQ(value, 3);
}

// "short" has two bytes, too few for a type code. "binary" is long enough, but its first four
// bytes are not a known code. Both therefore read as raw, and all five bytes of "binary" come back
// with none taken off as a type.
TEST_F(BNodeTest, ValueNotInOurEncodingReadsAsRawBytes) {
    ASSERT_EQ(setxattr(fPath.c_str(), "user.short", "\x01\x02", 2, 0), 0);
    ASSERT_EQ(setxattr(fPath.c_str(), "user.binary", "\x01\x02\x03\x04\x05", 5, 0), 0);
    BNode node(fPath.c_str());
    for (const char* name : {"short", "binary"}) {
        attr_info info;
        ASSERT_EQ(node.GetAttrInfo(name, &info), B_OK) << name;
        EXPECT_EQ(info.type, B_RAW_TYPE) << name;
    }
    char bytes[8];
    EXPECT_EQ(node.ReadAttr("binary", B_RAW_TYPE, 0, bytes, sizeof(bytes)), 5);
    EXPECT_EQ(bytes[4], 5);
}

TEST_F(BNodeTest, ListsOnlyUserNamespaceNamesWithoutThePrefix) {
    BNode node(fPath.c_str());
    const char text[] = "abc";
    // The size counts the terminating zero, so "abc" is written as 4 bytes.
    ASSERT_EQ(node.WriteAttr("username", B_STRING_TYPE, 0, text, sizeof(text)), 4);
    ASSERT_EQ(node.WriteAttr("a::01:b", B_STRING_TYPE, 0, text, sizeof(text)), 4);
    // Only root may set trusted attributes; the listing must hide them either way.
    setxattr(fPath.c_str(), "trusted.hidden", "x", 1, 0);
    // "username" begins with the letters of the prefix but without its dot, and must come back
    // whole.
    EXPECT_EQ(ListedNames(node), (std::set<std::string>{"username", "a::01:b"}));
}

TEST_F(BNodeTest, AttributeErrors) {
    BNode node(fPath.c_str());
    attr_info info;
    char buffer[4];
    EXPECT_EQ(node.GetAttrInfo("missing", &info), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(node.ReadAttr("missing", B_STRING_TYPE, 0, buffer, 4), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(node.RemoveAttr("missing"), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(node.WriteAttr("", B_STRING_TYPE, 0, "x", 1), B_BAD_VALUE);
    // With the five characters of "user." the name comes to 256, one more than the 255 Linux
    // allows.
    EXPECT_EQ(node.WriteAttr(std::string(251, 'n').c_str(), B_STRING_TYPE, 0, "x", 1),
              B_NAME_TOO_LONG);
    EXPECT_EQ(node.WriteAttr("odd", 0x01020304, 0, "x", 1), B_BAD_TYPE);
    BNode unset;
    EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
    EXPECT_EQ(unset.WriteAttr("x", B_STRING_TYPE, 0, "x", 1), B_NO_INIT);
    EXPECT_EQ(unset.RewindAttrs(), B_NO_INIT);
}

TEST_F(BNodeTest, OffsetsAddressTheValueBytes) {
    BNode node(fPath.c_str());
    ASSERT_EQ(node.WriteAttr("v", B_RAW_TYPE, 0, "abcdef", 6), 6);
    // A write at an offset ends the value where the written bytes end: "abcdef" becomes "abXY",
    // not "abXYef". Reading from offset 1 thus gives the three bytes "bXY".
    ASSERT_EQ(node.WriteAttr("v", B_RAW_TYPE, 2, "XY", 2), 2);
    char bytes[8] = {};
    EXPECT_EQ(node.ReadAttr("v", B_RAW_TYPE, 1, bytes, sizeof(bytes)), 3);
    EXPECT_EQ(std::string(bytes, 3), "bXY");
    // Past the end of a shorter value the gap is zero-filled.
    ASSERT_EQ(node.WriteAttr("w", B_RAW_TYPE, 3, "Z", 1), 1);
    EXPECT_EQ(RawAttribute("user.w"), std::string("RAWT\0\0\0Z", 8));
    EXPECT_EQ(node.ReadAttr("w", B_RAW_TYPE, 9, bytes, sizeof(bytes)), 0);
    // Offset 0 replaces the whole value.
    ASSERT_EQ(node.WriteAttr("v", B_STRING_TYPE, 0, "q", 2), 2);
    EXPECT_EQ(RawAttribute("user.v"), std::string("CSTRq\0", 6));
    EXPECT_EQ(node.RemoveAttr("v"), B_OK);
    EXPECT_EQ(RawAttribute("user.v"), "<missing>");
}

// The lock belongs to the opened object, not to the process: a second BFile on the same file is
// refused, and so is a second Lock on the holder itself.
TEST_F(BNodeTest, LockExcludesOtherOpenersUntilUnlockOrClose) {
    BFile first(fPath.c_str(), B_READ_ONLY);
    BFile second(fPath.c_str(), B_READ_WRITE);
    ASSERT_EQ(first.Lock(), B_OK);
    EXPECT_EQ(first.Lock(), B_BUSY);
    EXPECT_EQ(second.Lock(), B_BUSY);

    // Another process is kept out too.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BNode other(fPath.c_str());
        // Leaves without running static destructors or the rest of the test run. A normal exit in
        // the child could delete the fallback directory that the parent still uses.
        _exit(other.Lock() == B_BUSY ? 0 : 1);
    }
    int childStatus = 0;
    ASSERT_EQ(waitpid(child, &childStatus, 0), child);
    EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0);

    EXPECT_EQ(first.Unlock(), B_OK);
    EXPECT_EQ(first.Unlock(), B_BAD_VALUE);
    ASSERT_EQ(second.Lock(), B_OK);
    // Closing without Unlock must free the lock as well, so that first can take it again.
    second.Unset();
    EXPECT_EQ(first.Lock(), B_OK);
}

}  // namespace
