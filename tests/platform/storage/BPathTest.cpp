/*
 * Checks how BPath builds, extends, shortens and resolves paths, and which status each failure
 * leaves. The first three tests work on the text of the path and need no such entries on disk. The
 * last one asks for normalizing, which follows symbolic links and so needs real directories.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "AttributeDirectory.h"
#include "BPath.h"

namespace {

TEST(BPath, SetToAndAppendGiveTheNormalForm) {
    struct Case {
        const char* path;
        const char* leaf;
        const char* append;
        const char* expected;
        const char* leafName;
    };
    const Case cases[] = {
        {"/", nullptr, nullptr, "/", ""},
        {"/a/b/", nullptr, nullptr, "/a/b", "b"},
        {"//a//b", "c", nullptr, "/a/b/c", "c"},
        {"/a/./b/../c", nullptr, nullptr, "/a/c", "c"},
        {"/..", "x", nullptr, "/x", "x"},
        {"/base", nullptr, "x-ZVK/Quillbeam-Client", "/base/x-ZVK/Quillbeam-Client",
         "Quillbeam-Client"},
        {"/base", "sub", "", "/base/sub", "sub"},
    };
    // An append of nullptr means that Append is not called, while "" calls it and must leave the
    // path as it was. In the cases above, ".." takes away the name before it, and at the root it
    // has no effect: "/.." with the leaf "x" gives "/x".
    for (const Case& c : cases) {
        BPath path(c.path, c.leaf);
        ASSERT_EQ(path.InitCheck(), B_OK) << c.path;
        if (c.append != nullptr) {
            ASSERT_EQ(path.Append(c.append), B_OK) << c.path;
        }
        EXPECT_STREQ(path.Path(), c.expected) << c.path;
        EXPECT_STREQ(path.Leaf(), c.leafName) << c.path;
    }
}

TEST(BPath, RelativePathStartsAtTheCurrentDirectory) {
    std::string cwd = std::filesystem::current_path().string();
    BPath path("x/y");
    // In the root directory the current path already ends in a slash, so it is left out to avoid
    // "//x/y".
    EXPECT_EQ(std::string(path.Path()), (cwd == "/" ? "" : cwd) + "/x/y");
}

TEST(BPath, ParentAndErrors) {
    BPath path("/a/b");
    BPath parent;
    ASSERT_EQ(path.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/a");
    // Source and result are the same object here, so the parent has to be worked out before the
    // result is overwritten.
    ASSERT_EQ(parent.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/");
    EXPECT_EQ(parent.GetParent(&parent), B_ENTRY_NOT_FOUND);
    // The failed call leaves its result unset; it does not keep the old "/".
    EXPECT_EQ(parent.InitCheck(), B_NO_INIT);

    EXPECT_EQ(path.Append("/absolute"), B_BAD_VALUE);
    EXPECT_EQ(BPath("/a", "/b").InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BPath("").InitCheck(), B_BAD_VALUE);
    path.Unset();
    EXPECT_EQ(path.InitCheck(), B_NO_INIT);
    EXPECT_EQ(path.Path(), nullptr);
    EXPECT_EQ(path.Append("x"), B_NO_INIT);
    EXPECT_EQ(path.GetParent(&parent), B_NO_INIT);
}

TEST(BPath, NormalizeResolvesLinksOfExistingEntries) {
    std::string directory = AttributeDirectory();
    std::filesystem::create_directory(directory + "/real");
    std::filesystem::create_directory_symlink(directory + "/real", directory + "/link");
    std::string real = std::filesystem::canonical(directory + "/real").string();
    // The last name may be missing, but the directory above it must exist: "link/missing"
    // resolves, "none/deeper" does not.
    EXPECT_EQ(std::string(BPath((directory + "/link").c_str(), "missing", true).Path()),
              real + "/missing");
    EXPECT_EQ(std::string(BPath((directory + "/link").c_str(), nullptr, true).Path()), real);
    EXPECT_EQ(BPath((directory + "/none/deeper").c_str(), nullptr, true).InitCheck(),
              B_ENTRY_NOT_FOUND);
}

}  // namespace
