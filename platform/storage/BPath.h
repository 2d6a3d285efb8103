// An absolute path in normal form: no "." or ".." components, no repeated or trailing "/".
// A relative path given to SetTo is taken from the current directory. Normalisation is
// lexical; asking for it explicitly also resolves symbolic links of the entries that exist.
// A plain value: one thread at a time.
#pragma once

#include <string>

#include "SupportDefs.h"

class BPath {
public:
    BPath();
    explicit BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
    BPath(const BPath& other);
    BPath& operator=(const BPath& other);
    ~BPath();

    status_t InitCheck() const;
    // leaf, when given, must be relative and is appended. On failure the path is unset.
    status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
    // Appends a relative path; an absolute one is B_BAD_VALUE.
    status_t Append(const char* path, bool normalize = false);
    void Unset();

    // Null while the path is unset.
    const char* Path() const;
    // The last component; "" for "/".
    const char* Leaf() const;
    // B_ENTRY_NOT_FOUND for "/".
    status_t GetParent(BPath* parent) const;

private:
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};
