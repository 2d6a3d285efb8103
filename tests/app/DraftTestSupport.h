// Helpers for the draft tests: fresh folders, a draft with every field set, a folder that its
// owner cannot write (also when the tests run as root), and a file's bytes.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Draft.h"
#include "FileBytes.h"
#include "TestDirectories.h"

// A new, empty folder below the test process's temporary root.
inline std::string FreshFolder(const std::string& name) {
    static int counter = 0;
    std::string folder =
        TestDirectories::Current().Root() + "/" + name + "-" + std::to_string(++counter);
    std::filesystem::create_directories(folder);
    return folder;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every field set, in several scripts, with line breaks.
inline Draft FullDraft() {
    Draft draft;
    draft.subject = "Über den Tag — ☀";
    draft.text = "Erste Zeile\nzweite Zeile: 日本語\n\n🙂 and a tab\tthere";
    draft.options.moodId = "3";
    draft.options.moodName = "müde";
    draft.options.music = "Café del Mar – Track 2";
    draft.options.journal = "team_notes";
    draft.options.picture = "sunset";
    draft.options.security = "usemask";
    draft.options.entry.tags = "Tag, ünï, 日本";
    draft.options.entry.date = "2026-12-31 23:59";
    draft.options.entry.backdated = true;
    draft.options.entry.comments = "F";
    draft.options.entry.allowMask = 0x8000000a;
    return draft;
}

// Makes a folder unwritable for as long as it lives: no entry can be made, renamed or removed
// in it. Permissions do not hold for root, so root's tests also mark it immutable.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : fPath(std::move(path)) {
        chmod(fPath.c_str(), 0500);
        if (geteuid() == 0) fImmutable = SetImmutable(true);
    }
    ~ReadOnlyFolder() {
        if (fImmutable) SetImmutable(false);
        chmod(fPath.c_str(), 0700);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether the folder really refuses a new entry here (a file system without the immutable
    // flag lets root write anyway).
    bool Holds() const {
        const std::string probe = fPath + "/probe";
        int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return true;
        close(fd);
        unlink(probe.c_str());
        return false;
    }

private:
    bool SetImmutable(bool on) const {
        int fd = open(fPath.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return done;
    }

    std::string fPath;
    bool fImmutable = false;
};
