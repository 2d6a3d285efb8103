/*
 * Checks how environment variables, a profile folder and an application signature are turned into
 * directory paths, and how missing directories are created. The environment, the profile and the
 * umask belong to the whole process, so tests change them through a guard object or put them back
 * by hand. Tests that create directories work below a fresh scratch root.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "AttributeDirectory.h"
#include "BPath.h"
#include "CreateDirectory.h"
#include "FindDirectory.h"

namespace {

// Restores an environment variable when the test ends.
class ScopedVariable {
public:
    // A null value removes the variable, while "" sets it to empty; the tests need both cases.
    ScopedVariable(const char* name, const char* value) : fName(name) {
        const char* old = getenv(name);
        // Copied, because the setenv below may invalidate the pointer getenv returned.
        if (old != nullptr) fOld = old;
        fHadOld = old != nullptr;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Guards are destroyed in reverse order, so nested ones for the same variable unwind
    // correctly.
    ~ScopedVariable() {
        if (fHadOld)
            setenv(fName, fOld.c_str(), 1);
        else
            unsetenv(fName);
    }

private:
    // Not copied: the name must outlive the guard, as the string literals used here do.
    const char* fName;
    std::string fOld;
    // Tells a variable that was empty from one that was not set, which fOld alone cannot.
    bool fHadOld = false;
};

TEST(FindDirectory, UserDirectoriesFollowTheirXdgVariables) {
    ScopedVariable home("HOME", "/home/someone");
    struct Case {
        directory_which which;
        const char* variable;
        const char* xdg;
        const char* expected;
    };
    const Case cases[] = {
        {B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", "/elsewhere/config", "/elsewhere/config"},
        {B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", nullptr, "/home/someone/.config"},
        {B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", "", "/home/someone/.config"},
        // A relative value is not allowed by the XDG rules and is ignored.
        {B_USER_SETTINGS_DIRECTORY, "XDG_CONFIG_HOME", "relative/config", "/home/someone/.config"},
        {B_USER_STATE_DIRECTORY, "XDG_STATE_HOME", "/elsewhere/state", "/elsewhere/state"},
        {B_USER_STATE_DIRECTORY, "XDG_STATE_HOME", nullptr, "/home/someone/.local/state"},
        {B_USER_STATE_DIRECTORY, "XDG_STATE_HOME", "state", "/home/someone/.local/state"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so no row sees the value of the row before.
        ScopedVariable xdg(c.variable, c.xdg);
        BPath path;
        ASSERT_EQ(find_directory(c.which, &path), B_OK);
        EXPECT_STREQ(path.Path(), c.expected) << c.variable << "=" << (c.xdg ? c.xdg : "(unset)");
    }
    BPath path;
    // A value outside the known directories is refused instead of falling back to some default.
    EXPECT_EQ(find_directory(directory_which(-1), &path), B_BAD_VALUE);
}

// A profile replaces the four directories a program keeps its own files in, whatever the
// environment says, and leaves home and the temporary directory alone; "" gives them back.
TEST(FindDirectory, AProfileHoldsTheProgramsOwnDirectories) {
    ScopedVariable home("HOME", "/home/someone");
    // Set so that the settings row below shows the profile winning over the variable.
    ScopedVariable config("XDG_CONFIG_HOME", "/elsewhere/config");
    ScopedVariable temporary("TMPDIR", "/scratch");
    // The path is stored in normal form, without the "." part and the trailing slash.
    ASSERT_EQ(set_profile_directory("/profiles/./trial/"), B_OK);
    EXPECT_EQ(profile_directory(), "/profiles/trial");
    const std::pair<directory_which, const char*> cases[] = {
        {B_USER_SETTINGS_DIRECTORY, "/profiles/trial/config"},
        {B_USER_DATA_DIRECTORY, "/profiles/trial/data"},
        {B_USER_CACHE_DIRECTORY, "/profiles/trial/cache"},
        {B_USER_STATE_DIRECTORY, "/profiles/trial/state"},
        {B_USER_DIRECTORY, "/home/someone"},
        {B_SYSTEM_TEMP_DIRECTORY, "/scratch"},
    };
    for (const auto& [which, expected] : cases) {
        BPath path;
        ASSERT_EQ(find_directory(which, &path), B_OK);
        EXPECT_STREQ(path.Path(), expected) << int(which);
    }

    // A relative folder is taken from the current directory, as a shell user means it.
    ASSERT_EQ(set_profile_directory("relative"), B_OK);
    // The profile is made absolute when it is set, so the value read back is a full path.
    EXPECT_EQ(profile_directory(), std::filesystem::current_path().string() + "/relative");

    // Also needed for the tests that follow, since the profile would otherwise stay set for the
    // process.
    ASSERT_EQ(set_profile_directory(""), B_OK);
    EXPECT_EQ(profile_directory(), "");
    BPath path;
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
    EXPECT_STREQ(path.Path(), "/elsewhere/config");
}

TEST(FindDirectory, AnApplicationsFolderIsNamedAfterItsSignature) {
    // A dot separates maker from name, and the hyphen in "Quillbeam-Client" then stays. Without a
    // dot the hyphen separates them, as in "Maker-Tool". The prefix "x-vnd." is dropped but
    // "x-ZVK" is kept whole, and a name with no separator gives a single folder.
    const std::pair<const char*, const char*> cases[] = {
        {"application/x-ZVK.Quillbeam-Client", "x-ZVK/Quillbeam-Client"},
        {"application/x-vnd.Maker.Tool", "Maker/Tool"},
        {"application/Maker-Tool", "Maker/Tool"},
        {"application/plain", "plain"},
    };
    for (const auto& [signature, expected] : cases) {
        std::string folder;
        ASSERT_EQ(application_folder(signature, &folder), B_OK) << signature;
        EXPECT_EQ(folder, expected);
    }
    std::string folder;
    // The signature has to be of the type "application".
    EXPECT_EQ(application_folder("text/x-ZVK.Quillbeam", &folder), B_BAD_VALUE);

    // Created, the folder and any missing directory above it are its owner's only.
    std::string root = AttributeDirectory();
    ScopedVariable xdg("XDG_STATE_HOME", (root + "/state").c_str());
    // With an empty mask the modes seen below are those the function asked for. Under a mask of
    // 077 even a directory requested with 0777 would come out as 0700 and pass.
    mode_t previous = umask(0);
    BPath path;
    status_t status = find_application_directory(B_USER_STATE_DIRECTORY,
                                                 "application/x-ZVK.Quillbeam-Client", &path, true);
    // Restored before the ASSERT, which would leave the test at once on failure.
    umask(previous);
    ASSERT_EQ(status, B_OK);
    EXPECT_EQ(std::string(path.Path()), root + "/state/x-ZVK/Quillbeam-Client");
    // The state directory itself was missing too, so its mode is checked along with the two below
    // it.
    for (const char* directory : {"/state", "/state/x-ZVK", "/state/x-ZVK/Quillbeam-Client"}) {
        struct stat st;
        ASSERT_EQ(stat((root + directory).c_str(), &st), 0) << directory;
        // The wider mask 07777 also catches stray set-id and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << directory;
    }
}

TEST(FindDirectory, CreateItMakesTheMissingChain) {
    std::string root = AttributeDirectory();
    // Neither "a" nor "a/b" exists yet, so two levels have to be made.
    ScopedVariable xdg("XDG_CONFIG_HOME", (root + "/a/b").c_str());
    BPath path;
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b"));
}

TEST(CreateDirectory, CreatesEveryMissingAncestor) {
    std::string root = AttributeDirectory();
    EXPECT_EQ(create_directory((root + "/x/y/z").c_str(), 0777), B_OK);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/x/y/z"));
    // A directory that already exists is a success, and a trailing slash makes no difference.
    EXPECT_EQ(create_directory((root + "/x/y/z/").c_str(), 0777), B_OK);

    std::ofstream(root + "/file") << "x";
    // A file in the way gives the same error whether it is the last part of the path or, as in the
    // next line, a parent.
    EXPECT_EQ(create_directory((root + "/file").c_str(), 0777), B_NOT_A_DIRECTORY);
    EXPECT_EQ(create_directory((root + "/file/below").c_str(), 0777), B_NOT_A_DIRECTORY);
    // An empty path is a bad argument, not the current directory.
    EXPECT_EQ(create_directory("", 0777), B_BAD_VALUE);
}

}  // namespace
