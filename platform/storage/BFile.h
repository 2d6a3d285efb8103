// A regular file opened with one of the open modes of StorageDefs.h: byte reads and writes at
// the current position or at an offset, size, durability, and, from BNode, typed attributes and
// the node lock. One thread at a time uses a BFile.
#pragma once

#include "BNode.h"

class BFile : public BNode {
public:
    BFile();
    BFile(const char* path, uint32 openMode);
    ~BFile() override;

    status_t SetTo(const char* path, uint32 openMode);

    // Read returns the bytes read (fewer at the end of the file) or an error. Write writes all
    // the bytes or returns an error.
    ssize_t Read(void* buffer, size_t size);
    ssize_t ReadAt(off_t location, void* buffer, size_t size);
    ssize_t Write(const void* buffer, size_t size);
    ssize_t WriteAt(off_t location, const void* buffer, size_t size);

    // Returns the new position or an error.
    off_t Seek(off_t position, uint32 seekMode);
    off_t Position() const;
    status_t SetSize(off_t size);
    status_t GetSize(off_t* size) const;
    // Makes the data and attributes written so far durable (fsync).
    status_t Sync();
};
