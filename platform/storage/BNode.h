// An open file system node (file or directory) with typed attributes and an exclusive lock.
// Attributes are Linux extended attributes in the user namespace: attribute "N" is stored as
// "user.N" whose value is the type code's four characters followed by the value bytes (see
// docs/attributes.md). A node is used by one thread at a time; distinct nodes, even on the
// same file, are independent.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "StorageDefs.h"
#include "SupportDefs.h"

class BNode {
public:
    BNode();
    explicit BNode(const char* path);
    virtual ~BNode();
    BNode(const BNode&) = delete;
    BNode& operator=(const BNode&) = delete;

    status_t SetTo(const char* path);
    void Unset();
    status_t InitCheck() const;

    // An exclusive advisory lock on the node that every other opener respects, in this process
    // or another. Lock does not wait: it returns B_BUSY while someone else holds the lock, and
    // also when this node holds it already. Closing the node releases it.
    status_t Lock();
    status_t Unlock();

    status_t GetStat(struct stat* st) const;
    status_t SetPermissions(mode_t permissions);

    // The attribute list is a snapshot taken by RewindAttrs. GetNextAttrName copies the next
    // name into buffer (B_ATTR_NAME_LENGTH bytes) and returns B_ENTRY_NOT_FOUND past the end.
    // Attributes outside the user namespace are not listed. A file system without user
    // attributes lists none.
    status_t RewindAttrs();
    status_t GetNextAttrName(char* buffer);

    // A value that does not start with four printable characters is not in our encoding; it
    // is reported as B_RAW_TYPE, and its value is all of its bytes.
    status_t GetAttrInfo(const char* name, attr_info* info) const;
    // Returns the number of bytes read, or an error. The type is not checked.
    ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
                     size_t readBytes) const;
    // Writing at offset 0 replaces the whole value; at a later offset the bytes before it are
    // kept (zero-filled when the value was shorter). Returns the number of bytes written.
    ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                      size_t writeBytes);
    status_t RemoveAttr(const char* name);

protected:
    // Opens path with the given open(2) flags; subclasses choose their own access mode.
    status_t _Open(const char* path, int openFlags);

    int fFd = -1;
    status_t fCStatus = B_NO_INIT;

private:
    // Reads the raw stored value of the extended attribute for name. A value read is kept for
    // the next read of the same name only, so GetAttrInfo followed by ReadAttr reads the file
    // system once and sees one consistent value.
    status_t _ReadRaw(const char* name, const std::string** raw) const;
    void _ForgetRead() const;

    bool fLocked = false;
    std::vector<std::string> fAttrNames;
    size_t fAttrIndex = 0;
    mutable std::string fLastReadName;
    mutable std::string fLastReadValue;
    mutable bool fHasLastRead = false;
};
