// The drafts of the program's users on disk: one file per user name in one folder, each
// replaced whole or not at all and readable by its owner only. The format (docs/drafts.md) is
// versioned and checksummed; a file that is damaged, of a newer version or unreadable is set
// aside under another name, never read in part.
//
// No GUI and no lock of its own: calls for one user must not overlap (DraftKeeper serialises
// them). Any thread may make them.
#pragma once

#include <string>

#include "Draft.h"
#include "SupportDefs.h"

class DraftStore {
public:
    static constexpr uint32 kVersion = 1;
    // Larger files are not drafts of ours and are not read into memory.
    static constexpr size_t kMaxFileSize = 64 * 1024 * 1024;
    // What a file set aside gets after its name (see set_entry_aside).
    static constexpr char kAsideTag[] = "damaged";

    explicit DraftStore(std::string folder);

    const std::string& Folder() const { return fFolder; }
    // The file of user's draft. Its name is the user name with every byte other than an ASCII
    // letter, a digit, "_" and "-" written as "%XX", then ".draft": no user name can name a
    // file outside the folder, and no two share a file.
    std::string PathOf(const std::string& user) const;

    // Replaces user's draft; the folder is created (mode 0700) when it is missing, the file gets
    // mode 0600.
    status_t Write(const std::string& user, const Draft& draft) const;
    // B_OK with the draft, or B_ENTRY_NOT_FOUND when there is none. A file that cannot be used
    // is moved aside and its reason returned: B_BAD_DATA for a damaged one, B_UNSUPPORTED for
    // one of a newer version, or the error that kept it from being read; asidePath then gets
    // its new name, or "" when it could not be moved.
    status_t Read(const std::string& user, Draft* draft, std::string* asidePath) const;
    // Removes user's draft; B_OK also when there was none.
    status_t Remove(const std::string& user) const;

    // The file's bytes for a draft, and back. Decode returns B_BAD_DATA for anything that is
    // not a whole draft of a version it knows, B_UNSUPPORTED for a newer version.
    static std::string Encode(const Draft& draft);
    static status_t Decode(const std::string& bytes, Draft* draft);

private:
    std::string fFolder;
};
