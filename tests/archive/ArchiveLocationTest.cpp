/*
 * Checks the mapping from user, host and security to an archive's file name, then feeds each name
 * back through User to recover the user.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "ArchiveLocation.h"

namespace {

// One file per user and server, whatever the names hold: nothing leaves the archives folder.
TEST(ArchiveLocation, NamesAFileForTheUserAndServerThatStaysInItsFolder) {
    struct Case {
        const char* user;
        const char* host;
        // Picks the port only when host names none: 443 if true, 80 if false.
        bool secure;
        const char* file;
    };
    // In "../../etc" each slash becomes %2F but only the leading dot becomes %2E, so the name is
    // neither hidden nor a path.
    const Case cases[] = {
        {"demo", "www.dayleaf.com", false, "demo@www.dayleaf.com_80.archive"},
        {"Demo", "WWW.Dayleaf.com", true, "demo@www.dayleaf.com_443.archive"},
        {"demo", "127.0.0.1:8080", false, "demo@127.0.0.1_8080.archive"},
        {"demo", "[::1]:8443", true, "demo@%3A%3A1_8443.archive"},
        {"team_notes", "host", false, "team_notes@host_80.archive"},
        {"../../etc", "a/b", false, "%2E.%2F..%2Fetc@a%2Fb_80.archive"},
        {".hidden", ".x", false, "%2Ehidden@%2Ex_80.archive"},
        {"k\xC3\xA4the", "h\xC3\xB6st", false, "k%C3%A4the@h%C3%B6st_80.archive"},
        {"", "", false, "@_80.archive"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArchiveLocation::FileName(c.user, c.host, c.secure), c.file) << c.user;
        // The name gives the user back, as it keeps them: in lower case.
        std::string lower = c.user;
        // The cast keeps UTF-8 bytes such as 0xC3 from reaching tolower as negative values, which
        // is undefined.
        for (char& letter : lower) letter = char(std::tolower(static_cast<unsigned char>(letter)));
        // The folder holds an @ too, so User must split the last path component only.
        EXPECT_EQ(ArchiveLocation::User(std::string("/a@b/") + c.file), lower) << c.file;
    }
    // No @, a cut-off escape and a non-hex escape each yield the empty string, as an empty user
    // does.
    for (const char* stranger : {"/a/notes.txt", "/a/%4@x_80.archive", "/a/%zz@x_80.archive"})
        EXPECT_EQ(ArchiveLocation::User(stranger), "") << stranger;
}

}  // namespace
