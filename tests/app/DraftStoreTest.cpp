// The draft store on real files: what it writes comes back whole, what it cannot trust is set
// aside, and nobody but the owner can read it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DraftStore.h"
#include "DraftTestSupport.h"
#include "DraftWriteChild.h"

// Exercises DraftStore on real files: drafts are written, read back and compared, and raw bytes
// are planted at the path PathOf gives to see how Read refuses them. Read answers in three ways,
// with a status, a draft and the path a refused file was moved to, and that path must stay empty
// when nothing was moved. The last test runs a second process that writes into the same folder
// while this one kills it.
extern char** environ;

namespace {

// Compares field by field with EXPECT, so one mismatch does not hide the others. A field without a
// line here could be lost in a round trip and no test would notice.
void ExpectSameDraft(const Draft& read, const Draft& written) {
    EXPECT_EQ(read.subject, written.subject);
    EXPECT_EQ(read.text, written.text);
    EXPECT_EQ(read.options.moodId, written.options.moodId);
    EXPECT_EQ(read.options.moodName, written.options.moodName);
    EXPECT_EQ(read.options.music, written.options.music);
    EXPECT_EQ(read.options.journal, written.options.journal);
    EXPECT_EQ(read.options.picture, written.options.picture);
    EXPECT_EQ(read.options.security, written.options.security);
    EXPECT_EQ(read.options.entry.tags, written.options.entry.tags);
    EXPECT_EQ(read.options.entry.date, written.options.entry.date);
    EXPECT_EQ(read.options.entry.backdated, written.options.entry.backdated);
    EXPECT_EQ(read.options.entry.comments, written.options.entry.comments);
    EXPECT_EQ(read.options.entry.allowMask, written.options.entry.allowMask);
}

// The mask drops the file type bits, so a regular file's 0100600 compares as plain 0600.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(DraftStore, EveryFieldComesBackAsWritten) {
    Draft empties;
    // An option chosen as an empty text is not the same as none chosen.
    empties.options.music = "";
    empties.options.security = "public";
    Draft textOnly;
    // 102400 bytes, more than a 16-bit length could count.
    textOnly.text = std::string(100 * 1024, 'x');
    const Draft cases[] = {FullDraft(), empties, textOnly, Draft{}};
    // Neither the folder nor its parents exist, so the first Write has to make them.
    DraftStore store(FreshFolder("round-trip") + "/not/yet/made");
    // The cases share one user, so each Write after the first also replaces an existing file. The
    // last case shows that the store keeps even an empty draft as a file and reads it back with
    // B_OK.
    for (const Draft& draft : cases) {
        SCOPED_TRACE(draft.subject + "|" + draft.text.substr(0, 10));
        ASSERT_EQ(store.Write("demo", draft), B_OK);
        Draft read;
        std::string aside;
        ASSERT_EQ(store.Read("demo", &read, &aside), B_OK);
        ExpectSameDraft(read, draft);
        EXPECT_EQ(aside, "");
    }
    EXPECT_EQ(store.Remove("demo"), B_OK);
    Draft read;
    std::string aside;
    EXPECT_EQ(store.Read("demo", &read, &aside), B_ENTRY_NOT_FOUND);
    // Removing a draft that is already gone still counts as success.
    EXPECT_EQ(store.Remove("demo"), B_OK);
}

TEST(DraftStore, FilesAreTheOwnersAloneAndEveryUserHasHisOwn) {
    const std::string root = FreshFolder("owner");
    DraftStore store(root + "/state/Drafts");
    // With no umask the modes checked below are the store's own doing; a strict umask such as 077
    // would turn a careless 0666 into 0600. The umask belongs to the whole process, so it is put
    // back before the ASSERT, which may leave the function.
    const mode_t previous = umask(0);
    const status_t status = store.Write("demo", FullDraft());
    umask(previous);
    ASSERT_EQ(status, B_OK);
    EXPECT_EQ(ModeOf(store.PathOf("demo")), 0600u);
    EXPECT_EQ(ModeOf(root + "/state/Drafts"), 0700u);
    EXPECT_EQ(ModeOf(root + "/state"), 0700u);

    // No name leaves the folder, and no two names meet.
    const std::string names[] = {"demo", "../../escape", "a/b", "", ".", "a b", "a%20b", "Ünï"};
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        const std::filesystem::path path = store.PathOf(name);
        // A slash left as it is would show here: "a/b" would have the parent Drafts/a.
        EXPECT_EQ(path.parent_path(), root + "/state/Drafts") << name;
        for (const std::string& other : paths) EXPECT_NE(path.string(), other) << name;
        paths.push_back(path.string());
        Draft draft;
        draft.subject = name;
        ASSERT_EQ(store.Write(name, draft), B_OK) << name;
    }
    // Reads only after all the writes, so two names sharing a file would give the later name's
    // subject for the earlier one.
    for (const std::string& name : names) {
        Draft read;
        std::string aside;
        ASSERT_EQ(store.Read(name, &read, &aside), B_OK) << name;
        EXPECT_EQ(read.subject, name);
    }
    // From root/state/Drafts, an unescaped "../../escape" would land here.
    EXPECT_FALSE(std::filesystem::exists(root + "/escape.draft"));
}

// Replaces the checksum at the end with the right one for the bytes before it, as an encoder
// of another version would; zlib's CRC-32 is the one the format names.
std::string WithChecksum(std::string bytes) {
    // Needs at least four bytes. The checksum goes on lowest byte first: 0x11223344 is appended as
    // 44 33 22 11.
    bytes.resize(bytes.size() - 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char((crc >> shift) & 0xFF));
    return bytes;
}

// Each file it cannot trust is refused whole, moved aside with its bytes as they were, and the
// next read finds no draft.
TEST(DraftStore, EveryTruncationFlippedByteAndNewerVersionIsSetAside) {
    Draft draft;
    draft.subject = "Sé";
    draft.text = "two\nlines";
    draft.options.moodId = "3";
    const std::string valid = DraftStore::Encode(draft);
    // Proves the helper agrees with the encoder; otherwise the re-summed cases below could be
    // refused for their checksum and not for their content.
    ASSERT_EQ(WithChecksum(valid), valid);
    std::vector<std::pair<std::string, status_t>> cases;
    for (size_t length = 0; length < valid.size(); length++)
        cases.emplace_back(valid.substr(0, length), B_BAD_DATA);
    // Flips the lowest bit, the highest bit and then all bits of each byte. The version byte is
    // among them and still gives B_BAD_DATA, so the checksum has to be judged before the version.
    for (size_t at = 0; at < valid.size(); at++)
        for (char flip : {char(0x01), char(0x80), char(0xFF)}) {
            std::string bytes = valid;
            bytes[at] ^= flip;
            cases.emplace_back(bytes, B_BAD_DATA);
        }
    cases.emplace_back(valid + "x", B_BAD_DATA);
    // Checked frames whose content is not a draft of version 1.
    std::string newer = valid;
    // Byte 4 holds the version. With a right checksum, 2 is reported as unsupported, while 0
    // counts as damage.
    newer[4] = 2;
    cases.emplace_back(WithChecksum(newer), B_UNSUPPORTED);
    std::string older = valid;
    older[4] = 0;
    cases.emplace_back(WithChecksum(older), B_BAD_DATA);
    std::string otherRecord = valid;
    otherRecord[12] ^= 0x20;  // the message's what-code
    cases.emplace_back(WithChecksum(otherRecord), B_BAD_DATA);

    DraftStore store(FreshFolder("damaged"));
    const std::string path = store.PathOf("demo");
    for (const auto& [bytes, reason] : cases) {
        WriteBytes(path, bytes);
        Draft read;
        std::string aside;
        ASSERT_EQ(store.Read("demo", &read, &aside), reason) << "of " << bytes.size() << " bytes";
        ASSERT_EQ(aside, path + ".damaged");
        EXPECT_EQ(FileBytes(aside), bytes);
        EXPECT_FALSE(std::filesystem::exists(path));
        // Clears the moved file so that the next case must produce its own.
        std::filesystem::remove(aside);
    }

    // What cannot be read at all goes aside too.
    std::filesystem::create_directory(path);
    Draft read;
    std::string aside;
    // The status is the read's own error here, not B_BAD_DATA.
    EXPECT_EQ(store.Read("demo", &read, &aside), B_IS_A_DIRECTORY);
    EXPECT_EQ(aside, path + ".damaged");
    EXPECT_TRUE(std::filesystem::is_directory(aside));
}

TEST(DraftStore, AReadOnlyFolderRefusesWritesAndKeepsTheDraftItHas) {
    const std::string folder = FreshFolder("read-only");
    DraftStore store(folder);
    ASSERT_EQ(store.Write("demo", FullDraft()), B_OK);
    {
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.Holds()) GTEST_SKIP() << "no way to make a folder read-only here";
        Draft other;
        other.text = "new";
        EXPECT_NE(store.Write("demo", other), B_OK);
        EXPECT_NE(store.Remove("demo"), B_OK);
        Draft read;
        std::string aside;
        ASSERT_EQ(store.Read("demo", &read, &aside), B_OK);
        ExpectSameDraft(read, FullDraft());
        // A damaged draft that cannot be moved is still refused.
        WriteBytes(store.PathOf("demo"), "damaged");
        // A read-only folder stops files being created, renamed or removed in it, but not an
        // existing file being overwritten, which is how the damage got in. The empty path tells
        // the caller that nothing was moved.
        EXPECT_EQ(store.Read("demo", &read, &aside), B_BAD_DATA);
        EXPECT_EQ(aside, "");
        EXPECT_FALSE(std::filesystem::exists(store.PathOf("demo") + ".tmp"));
    }
}

// The child writes 200 drafts in a row; wherever the kill lands, the file holds one of them
// whole.
TEST(DraftStore, AWriterKilledAtAnyPointLeavesAWholeDraft) {
    constexpr int kWrites = 200;
    const std::string folder = FreshFolder("killed");
    auto spawn = [&folder] {
        pid_t child = -1;
        std::string count = std::to_string(kWrites);
        char* arguments[] = {const_cast<char*>(QB_DRAFT_WRITE_CHILD),
                             const_cast<char*>(folder.c_str()), count.data(), nullptr};
        EXPECT_EQ(posix_spawn(&child, QB_DRAFT_WRITE_CHILD, nullptr, nullptr, arguments, environ),
                  0);
        return child;
    };
    DraftStore store(folder);
    // The number in the subject decides what the rest must be: "draft 57" needs the text
    // ChildDraftText(57) and the mood "57", so a mix of two drafts fails.
    auto expectWhole = [&store](int atLeast) {
        Draft read;
        std::string aside;
        EXPECT_EQ(store.Read("child", &read, &aside), B_OK);
        EXPECT_EQ(aside, "");
        const int index = atoi(read.subject.c_str() + std::strlen("draft "));
        EXPECT_EQ(read.subject, "draft " + std::to_string(index));
        EXPECT_GE(index, atLeast);
        EXPECT_EQ(read.text, ChildDraftText(index));
        EXPECT_EQ(read.options.moodId, std::to_string(index));
        return index;
    };

    // One run to the end measures how long the 200 writes take.
    const auto start = std::chrono::steady_clock::now();
    // This run also leaves a whole draft behind, so a later child killed before its first write
    // still leaves something to read.
    pid_t child = spawn();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(expectWhole(kWrites - 1), kWrites - 1);

    // The seed is shown with any failure, so the same delays can be drawn again.
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(
        0, long(std::chrono::duration_cast<std::chrono::microseconds>(whole).count()));
    for (int round = 0; round < 10; round++) {
        child = spawn();
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        // Once this returns the child can write no more, so the read cannot race it. A child that
        // finished before the kill stays waitable, and either ending is accepted.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        expectWhole(0);
    }
}

}  // namespace
