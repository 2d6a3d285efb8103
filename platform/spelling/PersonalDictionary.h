// The user's own words, one a line in a UTF-8 file shared by every language. A file that is no
// such list (bytes that are not UTF-8, control characters, over-long lines) or is larger than
// kMaxSize is set aside as "<path>.damaged" rather than read or overwritten. Not thread-safe:
// SpellChecker's worker thread alone uses it.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

class PersonalDictionary {
public:
    static constexpr off_t kMaxSize = 16 * 1024 * 1024;

    explicit PersonalDictionary(std::string path);

    // Reads the file; a missing one is an empty list. notice gets a sentence for the user when
    // the file had to be set aside, else stays empty.
    void Load(std::string* notice);
    const std::vector<std::u16string>& Words() const { return fWords; }
    bool Contains(std::u16string_view word) const;
    // Adds word and writes the whole list in one atomic step; an error leaves the old file.
    status_t Add(std::u16string_view word);

private:
    std::string fPath;
    std::vector<std::u16string> fWords;
};
