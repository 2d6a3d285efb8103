#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AttributeDirectory.h"
#include "BPath.h"
#include "CreateDirectory.h"
#include "FindDirectory.h"

namespace {

// Restores an environment variable when the test ends.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : fName(name) {
        const char* old = getenv(name);
        if (old != nullptr) fOld = old;
        fHadOld = old != nullptr;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (fHadOld)
            setenv(fName, fOld.c_str(), 1);
        else
            unsetenv(fName);
    }

private:
    const char* fName;
    std::string fOld;
    bool fHadOld = false;
};

TEST(FindDirectory, SettingsDirectoryFollowsXdgConfigHome) {
    ScopedVariable home("HOME", "/home/someone");
    struct Case {
        const char* xdg;
        const char* expected;
    };
    const Case cases[] = {
        {"/elsewhere/config", "/elsewhere/config"},
        {nullptr, "/home/someone/.config"},
        {"", "/home/someone/.config"},
        // A relative value is not allowed by the XDG rules and is ignored.
        {"relative/config", "/home/someone/.config"},
    };
    for (const Case& c : cases) {
        ScopedVariable xdg("XDG_CONFIG_HOME", c.xdg);
        BPath path;
        ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
        EXPECT_STREQ(path.Path(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    BPath path;
    EXPECT_EQ(find_directory(directory_which(-1), &path), B_BAD_VALUE);
}

TEST(FindDirectory, CreateItMakesTheMissingChain) {
    std::string root = AttributeDirectory();
    ScopedVariable xdg("XDG_CONFIG_HOME", (root + "/a/b").c_str());
    BPath path;
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b"));
}

TEST(CreateDirectory, CreatesEveryMissingAncestor) {
    std::string root = AttributeDirectory();
    EXPECT_EQ(create_directory((root + "/x/y/z").c_str(), 0777), B_OK);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/x/y/z"));
    EXPECT_EQ(create_directory((root + "/x/y/z/").c_str(), 0777), B_OK);

    std::ofstream(root + "/file") << "x";
    EXPECT_EQ(create_directory((root + "/file").c_str(), 0777), B_NOT_A_DIRECTORY);
    EXPECT_EQ(create_directory((root + "/file/below").c_str(), 0777), B_NOT_A_DIRECTORY);
    EXPECT_EQ(create_directory("", 0777), B_BAD_VALUE);
}

}  // namespace
