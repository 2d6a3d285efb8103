/*
 * Drives the settings store against real files and checks both what it writes and what it reads
 * back. A test usually fills a store, saves it, and then looks at the result below the store's own
 * interface: the raw file bytes, the extended attributes as the kernel lists them, and the
 * permission bits. The file holds the whole flattened message and the attributes mirror its single
 * values, so many tests edit or damage one side and load a second store to see which side wins.
 * Comparing flattened bytes shows at once that field order, types and values all survived.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "AttributeDirectory.h"
#include "BApplication.h"
#include "SettingsDirectory.h"
#include "SettingsFile.h"
#include "TypeConstants.h"

namespace {

// One attribute with its "user." prefix already cut off. The value is the full byte content, type
// code included, and the memberwise equality lets whole vectors be compared in one check.
struct RawAttribute {
    std::string name;
    std::string value;
    bool operator==(const RawAttribute&) const = default;
};

// Used by the test library when a comparison fails. The loop takes unsigned chars so that a byte
// such as 0xff prints as ff and not as a sign-extended ffffffff.
std::ostream& operator<<(std::ostream& out, const RawAttribute& attribute) {
    out << attribute.name << " =";
    for (unsigned char c : attribute.value) out << ' ' << std::hex << int(c) << std::dec;
    return out;
}

// The user attributes of a file as the kernel lists them, values raw.
std::vector<RawAttribute> ListAttributes(const std::string& path) {
    std::vector<RawAttribute> result;
    char names[65536];
    // The kernel returns the names back to back, each ended by a NUL. On failure the size is -1,
    // the loop does not run and the result is empty, so a missing file looks like one without
    // attributes.
    ssize_t size = listxattr(path.c_str(), names, sizeof(names));
    for (ssize_t start = 0; start < size; start += ssize_t(strlen(names + start)) + 1) {
        std::string name = names + start;
        // Other namespaces, such as a security label put on by the system, would otherwise spoil
        // the exact comparisons.
        if (name.rfind("user.", 0) != 0) continue;
        char value[65536];
        ssize_t length = getxattr(path.c_str(), name.c_str(), value, sizeof(value));
        // The explicit length keeps embedded NUL bytes, which nearly all values here contain. A
        // failed read gives a length of -1, which becomes an empty value.
        result.push_back(
            {name.substr(5), std::string(value, size_t(std::max<ssize_t>(length, 0)))});
    }
    return result;
}

std::vector<std::string> AttributeNames(const std::string& path) {
    std::vector<std::string> names;
    for (const RawAttribute& attribute : ListAttributes(path)) names.push_back(attribute.name);
    return names;
}

// Creates the attribute or replaces one of that name, since the flags are 0. The fatal assertion
// needs a function returning void, and it ends only this helper, not the test that called it.
void SetRawAttribute(const std::string& path, const std::string& name, const std::string& value) {
    ASSERT_EQ(setxattr(path.c_str(), ("user." + name).c_str(), value.data(), value.size(), 0), 0)
        << name;
}

std::string Flattened(const BMessage& message) {
    std::string bytes;
    EXPECT_EQ(message.Flatten(&bytes), B_OK);
    return bytes;
}

// Whether this file system lists attributes in the order they were written (ext4 does for
// the few that fit in the inode; tmpfs does not).
bool ListsInWriteOrder(const std::string& directory) {
    // The names are written as b, then a, so a listing sorted by name cannot be mistaken for one
    // in write order. The probe lies in the same directory as the settings file because the answer
    // depends on the file system.
    std::string probe = directory + "/order-probe";
    std::ofstream(probe).put('x');
    SetRawAttribute(probe, "b", "1");
    SetRawAttribute(probe, "a", "1");
    bool ordered = AttributeNames(probe) == std::vector<std::string>{"b", "a"};
    std::filesystem::remove(probe);
    return ordered;
}

// Four fields that give five attributes: the three plain ones, and one for each of the two fields
// inside "saved_moods". The order of the calls matters, since it fixes both the flattened bytes
// and the expected order of the attributes.
void FillWorkedExample(BMessage* store) {
    store->AddString("username", "abc");
    store->AddBool("save_password", false);
    store->AddPoint("login_window_origin", BPoint(200, 200));
    // The code "smod" appears in no attribute, so after a load it can only have come from the
    // file's data.
    BMessage moods(FourCC("smod"));
    moods.AddInt16("mood_count", 0);
    moods.AddInt16("high_mood_id", 7);
    store->AddMessage("saved_moods", &moods);
}

class SettingsFileTest : public SettingsDirectory {};

TEST_F(SettingsFileTest, PathIsBuiltFromTheApplicationSignature) {
    struct Case {
        const char* signature;
        const char* name;
        const char* expected;
    };
    // A leading "x-vnd." is dropped, then the rest is split once into two folders. A dot takes
    // precedence over a dash: "x-ZVK.Quillbeam-Client" splits at its dot although a dash comes
    // earlier, while "a-b-c" has no dot and splits at its first dash only. Without either, as in
    // "plain", there is a single folder.
    const Case cases[] = {
        {"application/x-ZVK.Quillbeam-Client", nullptr, "x-ZVK/Quillbeam-Client/Settings"},
        {"application/x-vnd.Acme.Big-Writer", "prefs", "Acme/Big-Writer/prefs"},
        {"application/x-vnd.Acme-Writer", nullptr, "Acme/Writer/Settings"},
        {"application/a-b-c", nullptr, "a/b-c/Settings"},
        {"application/plain", nullptr, "plain/Settings"},
    };
    for (const Case& c : cases) {
        status_t error;
        // Declared before the store, so it is still alive when the store reads the signature and
        // is destroyed after it. Each round ends its application before the next one starts
        // another.
        BApplication app(c.signature, B_MULTIPLE_LAUNCH, &error);
        ASSERT_EQ(error, B_OK) << c.signature;
        // The null sub path is what makes the store turn to the application's signature, and a
        // null name stands for "Settings".
        SettingsFile store(c.name, nullptr, B_USER_SETTINGS_DIRECTORY);
        ASSERT_EQ(store.InitCheck(), B_OK) << c.signature;
        store.AddInt32("x", 1);
        ASSERT_EQ(store.Save(), B_OK) << c.signature;
        EXPECT_TRUE(std::filesystem::is_regular_file(fConfig + "/" + c.expected)) << c.signature;
    }
}

TEST_F(SettingsFileTest, ConstructionFailures) {
    // No application object: its signature cannot be read.
    EXPECT_EQ(SettingsFile(nullptr, nullptr, B_USER_SETTINGS_DIRECTORY).InitCheck(), B_NO_INIT);
    {
        // The prefixes are matched exactly.
        status_t error;
        BApplication app("Application/x-vnd.Upper", B_MULTIPLE_LAUNCH, &error);
        // The application object may itself refuse this signature, and then there is nothing to
        // check about the store.
        if (error == B_OK) {
            SettingsFile store(nullptr, nullptr, B_USER_SETTINGS_DIRECTORY);
            EXPECT_EQ(store.InitCheck(), B_BAD_VALUE);
            // A store that failed to set itself up answers a save with B_NO_INIT, not with the
            // error that InitCheck() reports.
            EXPECT_EQ(store.Save(), B_NO_INIT);
        }
    }
    // With a sub path given, no application is needed, so these two report their bad argument
    // instead of B_NO_INIT.
    EXPECT_EQ(SettingsFile(nullptr, "/absolute", B_USER_SETTINGS_DIRECTORY).InitCheck(),
              B_BAD_VALUE);
    EXPECT_EQ(SettingsFile(nullptr, "sub", directory_which(12345)).InitCheck(), B_BAD_VALUE);
}

TEST_F(SettingsFileTest, RootBaseTakesThePathFromSlash) {
    // A sub path must not start with a slash, so the absolute directory loses its first character:
    // "/tmp/d" becomes "tmp/d/elsewhere", which the root base turns back into the full path.
    std::string below = fConfig.substr(1) + "/elsewhere";
    SettingsFile store("file", below.c_str(), directory_which(-1));
    ASSERT_EQ(store.InitCheck(), B_OK);
    ASSERT_EQ(store.Save(), B_OK);
    EXPECT_TRUE(std::filesystem::is_regular_file(fConfig + "/elsewhere/file"));
}

TEST_F(SettingsFileTest, WorkedExampleWritesDataAndFiveAttributes) {
    auto store = NewStore();
    FillWorkedExample(store.get());
    ASSERT_EQ(store->Save(), B_OK);

    EXPECT_EQ(FileBytes(fPath), Flattened(*store));
    // Each value is a four-character type code followed by the plain value, low byte first. 200 as
    // a float is 0x43480000, hence the bytes 00 00 48 43 for each coordinate, and a string keeps
    // its NUL: 4 + 3 + 1 = 8 bytes. The lengths are spelled out because a string built from the
    // literal alone would end at the first NUL.
    const std::vector<RawAttribute> expected = {
        {"username", std::string("CSTR"
                                 "abc\0",
                                 8)},
        {"save_password", std::string("BOOL\0", 5)},
        {"login_window_origin", std::string("BPNT\x00\x00\x48\x43\x00\x00\x48\x43", 12)},
        {"saved_moods:mood_count", std::string("SHRT\x00\x00", 6)},
        {"saved_moods:high_mood_id", std::string("SHRT\x07\x00", 6)},
    };
    std::vector<RawAttribute> written = ListAttributes(fPath);
    // Write order can be checked only where the file system shows it. Elsewhere both sides are
    // sorted by name, which still proves that the same attributes with the same bytes are there
    // and no others.
    if (!ListsInWriteOrder(fDirectory)) {
        auto byName = [](const RawAttribute& a, const RawAttribute& b) { return a.name < b.name; };
        std::sort(written.begin(), written.end(), byName);
        std::vector<RawAttribute> sorted = expected;
        std::sort(sorted.begin(), sorted.end(), byName);
        EXPECT_EQ(written, sorted);
    } else {
        EXPECT_EQ(written, expected);
    }
    // No file type is set.
    EXPECT_LT(getxattr(fPath.c_str(), "user.BEOS:TYPE", nullptr, 0), 0);
}

TEST_F(SettingsFileTest, EditedAttributeOverridesTheFlattenedValue) {
    auto store = NewStore();
    FillWorkedExample(store.get());
    ASSERT_EQ(store->Save(), B_OK);
    // Only the attribute changes to 9, and the flattened data in the file still says 7. The load
    // below must therefore have applied the attribute over the data.
    SetRawAttribute(fPath, "saved_moods:high_mood_id", std::string("SHRT\x09\x00", 6));

    SettingsFile loaded(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
    ASSERT_EQ(loaded.Load(), B_OK);
    BMessage moods;
    ASSERT_EQ(loaded.FindMessage("saved_moods", &moods), B_OK);
    EXPECT_EQ(moods.what, FourCC("smod"));
    int16 high = 0, count = -1;
    EXPECT_EQ(moods.FindInt16("high_mood_id", &high), B_OK);
    EXPECT_EQ(high, 9);
    EXPECT_EQ(moods.FindInt16("mood_count", &count), B_OK);
    EXPECT_EQ(count, 0);
    // Putting the 7 back must give the saved bytes again, which shows that the override changed
    // this one value and left field order, the other fields and the message codes alone.
    moods.ReplaceInt16("high_mood_id", 7);
    loaded.ReplaceMessage("saved_moods", &moods);
    EXPECT_EQ(Flattened(loaded), Flattened(*store));
}

TEST_F(SettingsFileTest, RepeatedValuesAreNumberedWithZeroPadding) {
    struct Case {
        int count;
        std::vector<std::string> names;
    };
    // Builds the names for indexes 0 to count - 1. The padding follows the highest index and not
    // the count: 10 values end at index 9 and need one digit, 11 values end at 10 and need two,
    // 101 values end at 100 and need three. A single value gets no number at all.
    auto numbered = [](const char* format, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            char name[32];
            snprintf(name, sizeof(name), format, i);
            names.push_back(name);
        }
        return names;
    };
    const Case cases[] = {
        {1, {"N"}},
        {10, numbered("N::%d", 10)},
        {11, numbered("N::%02d", 11)},
        {12, numbered("N::%02d", 12)},
        {101, numbered("N::%03d", 101)},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(fDirectory);
        auto store = NewStore();
        for (int i = 0; i < c.count; ++i) store->AddInt16("N", int16(i));
        ASSERT_EQ(store->Save(), B_OK) << c.count;
        std::vector<std::string> names = AttributeNames(fPath);
        // The listing order is up to the file system. With zero padding the order by name is also
        // the order by index, so the sorted names can be compared with the generated list
        // directly.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.count;
    }
}

TEST_F(SettingsFileTest, NestedMessagesGetNumberedPrefixes) {
    auto store = NewStore();
    for (int i = 0; i < 3; ++i) {
        BMessage nested;
        nested.AddInt32("v", i);
        nested.AddString("s", "x");
        store->AddMessage("N", &nested);
    }
    BMessage outer;
    BMessage inner;
    inner.AddBool("deep", true);
    outer.AddMessage("inner", &inner);
    store->AddMessage("outer", &outer);
    ASSERT_EQ(store->Save(), B_OK);
    std::vector<std::string> names = AttributeNames(fPath);
    std::sort(names.begin(), names.end());
    // A repeated message puts its index into the prefix, as in "N::1:v", where the double colon
    // introduces the index and the single one the inner field. Messages that occur once, such as
    // "outer" and "inner", are joined by single colons without a number.
    EXPECT_EQ(names, (std::vector<std::string>{"N::0:s", "N::0:v", "N::1:s", "N::1:v", "N::2:s",
                                               "N::2:v", "outer:inner:deep"}));
}

// Each case edits one attribute of a saved store and says which value the load must show.
TEST_F(SettingsFileTest, LoadAppliesOnlyAttributesThatMatchAValue) {
    // The probes start from -1, which is none of the expected values, so a field that the load
    // lost cannot pass for an unchanged one.
    auto int16At = [](const BMessage& m, const char* name, int32 index) {
        int16 value = -1;
        m.FindInt16(name, index, &value);
        return int(value);
    };
    auto nestedInt32 = [](const BMessage& m, int32 index) {
        BMessage nested;
        int32 value = -1;
        m.FindMessage("M", index, &nested);
        nested.FindInt32("v", &value);
        return int(value);
    };
    struct Case {
        const char* name;
        std::string value;
        // Reads the changed spot: N's value 5, the origin's x, M's second v, or the username.
        std::function<int(const BMessage&)> probe;
        int expected;
        // An attribute of the save to drop first, where two would name the same value.
        const char* removes = nullptr;
    };
    auto n5 = [&](const BMessage& m) { return int16At(m, "N", 5); };
    auto originX = [](const BMessage& m) {
        BPoint point;
        m.FindPoint("login_window_origin", &point);
        return int(point.x);
    };
    auto m1 = [&](const BMessage& m) { return nestedInt32(m, 1); };
    auto user = [](const BMessage& m) {
        const char* text = "";
        m.FindString("username", &text);
        return int(strlen(text));
    };
    // 0x2a is 42, which occurs nowhere in the saved store, so reading it proves that the attribute
    // was applied.
    const std::string shrt42("SHRT\x2a\x00", 6);
    // The store holds twelve values of N, 0 to 11, and two of M, so the save writes "N::05" and
    // the first index out of range is 12. Loading takes an index with any of the paddings tried
    // here, but "N::5" and "N::05" name the same value, so the saved one is removed first. The
    // removal goes straight to the kernel and needs the "user." prefix, which the edited name does
    // without. "longer name" is 11 characters, and 4 + 11 + 1 makes 16 bytes.
    const Case cases[] = {
        {"N::5", shrt42, n5, 42, "user.N::05"},
        {"N::05", shrt42, n5, 42},
        {"N::005", shrt42, n5, 42, "user.N::05"},
        {"M::1:v", std::string("LONG\x2a\0\0\0", 8), m1, 42},
        {"username", std::string("CSTRlonger name\0", 16), user, 11},
        // Ignored: wrong type, index out of range, missing key, odd numbers and names.
        {"login_window_origin", std::string("LONG\x2a\0\0\0", 8), originX, 200},
        {"N::12", shrt42, n5, 5},
        {"N::5", std::string("LONG\x2a\0\0\0", 8), n5, 5},
        {"N::-5", shrt42, n5, 5},
        {"N:: 5", shrt42, n5, 5},
        {"N::5x", shrt42, n5, 5},
        {"N::99999999999999999999", shrt42, n5, 5},
        {"N::1000000000", shrt42, n5, 5},
        {"N:::5", shrt42, n5, 5},
        {"N:5", shrt42, n5, 5},
        {"absent", shrt42, n5, 5},
        {"M::1:absent", std::string("LONG\x2a\0\0\0", 8), m1, 1},
        {"M::7:v", std::string("LONG\x2a\0\0\0", 8), m1, 1},
        // Ignored: sizes that do not fit the type, text without its NUL, foreign encodings.
        {"N::5", std::string("SHRT\x2a", 5), n5, 5},
        {"N::5", std::string("SHRT\x2a\0\0", 7), n5, 5},
        {"username", std::string("CSTRabc", 7), user, 3},
        {"username", std::string("CSTR", 4), user, 3},
        {"N::5", std::string("\x01\x02", 2), n5, 5},
        {"N::5", std::string("RAWT\x2a\x00", 6), n5, 5},
    };
    for (const Case& c : cases) {
        // Starting from an empty directory keeps the attribute edited in one case from reaching
        // the next.
        std::filesystem::remove_all(fDirectory);
        auto store = NewStore();
        store->AddString("username", "abc");
        store->AddPoint("login_window_origin", BPoint(200, 200));
        for (int i = 0; i < 12; ++i) store->AddInt16("N", int16(i));
        for (int i = 0; i < 2; ++i) {
            BMessage nested;
            nested.AddInt32("v", i);
            store->AddMessage("M", &nested);
        }
        ASSERT_EQ(store->Save(), B_OK);
        if (c.removes != nullptr) {
            ASSERT_EQ(removexattr(fPath.c_str(), c.removes), 0);
        }
        SetRawAttribute(fPath, c.name, c.value);

        SettingsFile loaded(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
        ASSERT_EQ(loaded.Load(), B_OK) << c.name;
        EXPECT_EQ(c.probe(loaded), c.expected) << c.name << " " << c.value.size();
        // The four names are username, login_window_origin, N and M. An attribute that matches
        // nothing, such as "absent", must not add a field of its own.
        EXPECT_EQ(loaded.CountNames(B_ANY_TYPE), 4) << c.name;
    }
}

// The colon separates the levels in attribute names, so a field name containing one cannot be
// mirrored unambiguously. The save still succeeds, and the fields without attributes, here "b:c",
// "d", "third:odd" and "fourth", come back from the flattened data.
TEST_F(SettingsFileTest, ColonInAFieldNameEndsTheAttributesOfItsMessage) {
    auto store = NewStore();
    BMessage nested;
    nested.AddInt32("a", 1);
    nested.AddInt32("b:c", 2);
    nested.AddInt32("d", 3);
    store->AddMessage("nested", &nested);
    store->AddInt32("first", 1);
    store->AddInt32("second", 2);
    store->AddInt32("third:odd", 3);
    store->AddInt32("fourth", 4);
    ASSERT_EQ(store->Save(), B_OK);
    std::vector<std::string> names = AttributeNames(fPath);
    std::sort(names.begin(), names.end());
    // The walk of the nested message stops at "b:c"; the outer walk goes on until "third:odd".
    EXPECT_EQ(names, (std::vector<std::string>{"first", "nested:a", "second"}));

    SettingsFile loaded(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
    ASSERT_EQ(loaded.Load(), B_OK);
    EXPECT_EQ(Flattened(loaded), Flattened(*store));
}

// A missing file is reported but leaves the fields in place, so defaults added before the first
// load survive it. This differs from an unreadable file, which empties the store.
TEST_F(SettingsFileTest, FirstRunLoadFailsAndSaveCreatesTheDirectoryChain) {
    ASSERT_FALSE(std::filesystem::exists(fConfig + "/x-ZVK"));
    SettingsFile store(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
    ASSERT_EQ(store.InitCheck(), B_OK);
    store.what = FourCC("abcd");
    store.AddString("username", "kept");
    EXPECT_EQ(store.Load(), B_ENTRY_NOT_FOUND);
    // The store is untouched.
    EXPECT_EQ(store.what, FourCC("abcd"));
    EXPECT_TRUE(store.HasString("username"));

    ASSERT_EQ(store.Save(), B_OK);
    EXPECT_TRUE(std::filesystem::is_regular_file(fPath));
    SettingsFile loaded(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
    ASSERT_EQ(loaded.Load(), B_OK);
    EXPECT_EQ(loaded.what, FourCC("abcd"));
    EXPECT_EQ(Flattened(loaded), Flattened(store));
}

// Looks at the path itself without following a symbolic link, and keeps the permission and special
// bits while dropping the file type.
mode_t ModeOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Under the most open umask, a first save makes every folder it creates 0700 and the file 0600;
// a file and its folder that others may read are taken back by a load and by a save.
TEST_F(SettingsFileTest, TheFileAndItsFoldersAreTheUsersAlone) {
    // With nothing masked out, the modes checked below must come from the store itself and not
    // from the environment.
    const mode_t savedMask = umask(0);
    {
        // Built directly and not with NewStore(), which would create the folders itself and so
        // leave the store none to create.
        SettingsFile store(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
        store.AddString("username", "kept");
        ASSERT_EQ(store.Save(), B_OK);
    }
    EXPECT_EQ(ModeOf(fConfig + "/x-ZVK"), 0700u);
    EXPECT_EQ(ModeOf(fDirectory), 0700u);
    EXPECT_EQ(ModeOf(fPath), 0600u);

    const struct {
        const char* what;
        std::function<status_t(SettingsFile*)> use;
    } uses[] = {
        {"load", [](SettingsFile* store) { return store->Load(); }},
        {"save", [](SettingsFile* store) { return store->Save(); }},
    };
    for (const auto& use : uses) {
        // Loosened again in each round, so the save has to tighten the modes itself and cannot
        // profit from the load before it.
        ASSERT_EQ(chmod(fDirectory.c_str(), 0755), 0);
        ASSERT_EQ(chmod(fPath.c_str(), 0664), 0);
        SettingsFile store(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
        store.AddString("username", "kept");
        EXPECT_EQ(use.use(&store), B_OK) << use.what;
        EXPECT_EQ(ModeOf(fDirectory), 0700u) << use.what;
        EXPECT_EQ(ModeOf(fPath), 0600u) << use.what;
    }
    umask(savedMask);
}

TEST_F(SettingsFileTest, CorruptDataEmptiesTheStore) {
    auto good = NewStore();
    FillWorkedExample(good.get());
    std::string valid = Flattened(*good);
    // The store in "good" is never saved, so the files written below carry no attributes and the
    // outcome rests on the data alone.
    std::vector<std::string> contents = {"", "not a message at all", std::string(4096, '\xff')};
    // Every truncation of a valid file, and every single flipped byte.
    for (size_t length = 0; length < valid.size(); ++length)
        contents.push_back(valid.substr(0, length));
    for (size_t at = 0; at < valid.size(); ++at) {
        std::string flipped = valid;
        // Inverts all eight bits, so 0x00 becomes 0xff. The length stays that of the valid file.
        flipped[at] = char(~flipped[at]);
        contents.push_back(flipped);
    }
    for (const std::string& content : contents) {
        std::ofstream(fPath, std::ios::binary | std::ios::trunc) << content;
        SettingsFile store(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
        // Gives the store something to lose, so that finding it empty afterwards means the failed
        // load cleared it.
        store.AddString("username", "before");
        status_t status = store.Load();
        // A flipped byte may still leave a valid message; anything refused empties the store.
        if (status != B_OK) {
            EXPECT_TRUE(store.IsEmpty()) << content.size();
        }
        // Content shorter than the valid file must be refused without exception. A flipped byte
        // keeps the full length and may, for instance, only change a character of a string, so it
        // is not held to this.
        if (content.size() < valid.size()) {
            EXPECT_NE(status, B_OK) << content.size();
        }
    }
}

TEST_F(SettingsFileTest, FailingAttributeKeepsTheCompleteDataAndNoStaleAttribute) {
    auto store = NewStore();
    store->AddString("username", "old");
    ASSERT_EQ(store->Save(), B_OK);

    // No file system keeps a 70 KB attribute value; "username" comes after it in the walk.
    store->MakeEmpty();
    store->AddInt32("first", 1);
    // 70 * 1024 is 71680 bytes, above the 65536 that Linux allows for one attribute value. The
    // walk writes "first", fails here and does not reach "username".
    store->AddString("huge", std::string(70 * 1024, 'h'));
    store->AddString("username", "new");
    status_t status = store->Save();
    EXPECT_LT(status, 0);

    // The old "username" attribute must be gone: a load prefers attributes to data, so a leftover
    // would bring back "old" over the "new" that the data holds. The save reports its error even
    // though the data is complete.
    EXPECT_EQ(AttributeNames(fPath), std::vector<std::string>{"first"});
    SettingsFile loaded(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
    ASSERT_EQ(loaded.Load(), B_OK);
    const char* user = nullptr;
    ASSERT_EQ(loaded.FindString("username", &user), B_OK);
    EXPECT_STREQ(user, "new");
    EXPECT_EQ(Flattened(loaded), Flattened(*store));
}

TEST_F(SettingsFileTest, AStoreLargerThanTheAttributeRoomSavesKeepingTheAttributesThatFit) {
    auto store = NewStore();
    store->AddString("username", "kim");
    BMessage moods(FourCC("smod"));
    moods.AddInt16("mood_count", 2000);
    // Gives 4001 nested fields. Their attribute names take more than 25 bytes each, over 100000
    // together, which is beyond the 65536 bytes of names that Linux lists for a file. Unlike a
    // single value that is too large, running out of room does not make the save fail.
    for (int i = 1; i <= 2000; i++) {
        const std::string key = "mood_" + std::to_string(i);
        moods.AddString((key + "_id").c_str(), std::to_string(i));
        moods.AddString((key + "_name").c_str(), "a mood named " + std::to_string(i));
    }
    store->AddMessage("saved_moods", &moods);
    ASSERT_EQ(store->Save(), B_OK);

    // The first fields are mirrored, in field order as far as the room goes.
    std::vector<std::string> names = AttributeNames(fPath);
    // How many attributes fit depends on the file system, so only early ones are checked:
    // "username" is the first field in the walk and "mood_1_name" the fourth.
    EXPECT_NE(std::find(names.begin(), names.end(), "username"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "saved_moods:mood_1_name"), names.end());
    SettingsFile loaded(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
    ASSERT_EQ(loaded.Load(), B_OK);
    EXPECT_EQ(Flattened(loaded), Flattened(*store));
}

TEST_F(SettingsFileTest, LoadAndSaveRespectAnotherOpenersLock) {
    auto store = NewStore();
    store->AddString("username", "abc");
    ASSERT_EQ(store->Save(), B_OK);
    std::string before = FileBytes(fPath);
    chmod(fPath.c_str(), 0600);
    {
        BFile holder(fPath.c_str(), B_READ_ONLY);
        ASSERT_EQ(holder.Lock(), B_OK);
        // The store now differs from the file, so a save that wrote despite the lock would show in
        // the byte comparison below.
        store->ReplaceString("username", "changed");
        EXPECT_EQ(store->Save(), B_BUSY);
        SettingsFile loaded(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
        EXPECT_EQ(loaded.Load(), B_BUSY);
        EXPECT_EQ(FileBytes(fPath), before);
    }
    // The holder went out of scope and its lock with it. The refused save left the store usable,
    // so the same object can simply try again.
    ASSERT_EQ(store->Save(), B_OK);
    struct stat st;
    ASSERT_EQ(stat(fPath.c_str(), &st), 0);
    // The new file keeps the old one's permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A finished save leaves the file unlocked.
    BFile after(fPath.c_str(), B_READ_ONLY);
    EXPECT_EQ(after.Lock(), B_OK);
}

// Generation g of a store whose fields all agree with g, so a torn file shows.
void FillGeneration(BMessage* store, int32 generation) {
    store->MakeEmpty();
    store->AddInt32("generation", generation);
    BMessage moods(FourCC("smod"));
    moods.AddInt16("mood_count", 20);
    for (int i = 1; i <= 20; ++i) {
        moods.AddString(("mood_" + std::to_string(i) + "_id").c_str(), std::to_string(i));
        moods.AddString(("mood_" + std::to_string(i) + "_name").c_str(),
                        "mood " + std::to_string(generation));
    }
    store->AddMessage("saved_moods", &moods);
    store->AddString("check", std::to_string(generation));
}

TEST_F(SettingsFileTest, ProcessKilledDuringSaveLeavesALoadableFile) {
    auto store = NewStore();
    FillGeneration(store.get(), 0);
    // This first save guarantees a file to load even if the child is killed before it finishes a
    // save of its own.
    ASSERT_EQ(store->Save(), B_OK);
    // The fixed seed repeats the same sequence of delays in each run, though where they hit the
    // child's loop still depends on scheduling.
    std::mt19937 random(12345);
    for (int round = 0; round < 150; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsFile saver(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
            // The child has no way out of this loop, so it cannot go on into the rest of the test.
            // Only the signal from the parent ends it.
            for (int32 generation = 1;; ++generation) {
                FillGeneration(&saver, generation);
                saver.Save();
            }
        }
        // Kill it at a random moment of its saving loop.
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        kill(child, SIGKILL);
        // Waits until the child is really gone. Until then it could still hold the file's lock,
        // and the load below would find the file busy.
        waitpid(child, nullptr, 0);

        SettingsFile loaded(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
        ASSERT_EQ(loaded.Load(), B_OK) << "round " << round;
        int32 generation = -1;
        const char* check = nullptr;
        ASSERT_EQ(loaded.FindInt32("generation", &generation), B_OK);
        ASSERT_EQ(loaded.FindString("check", &check), B_OK);
        // The load must show one whole generation, but which one is open: the child may have been
        // killed before its first save or after many.
        EXPECT_EQ(std::to_string(generation), check) << "round " << round;
        BMessage moods;
        ASSERT_EQ(loaded.FindMessage("saved_moods", &moods), B_OK);
        EXPECT_TRUE(moods.HasString("mood_20_name"));
    }
    // A save after all that carries no attribute left behind by an interrupted one.
    store->MakeEmpty();
    store->AddInt32("only", 1);
    ASSERT_EQ(store->Save(), B_OK);
    EXPECT_EQ(AttributeNames(fPath), std::vector<std::string>{"only"});
}

}  // namespace
