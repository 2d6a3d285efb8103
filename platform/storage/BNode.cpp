/*
 * Owns one file descriptor and stores typed attributes on it as extended attributes. Writing puts
 * four type characters in front of the value, and reading takes them off again in decode. Reads go
 * through _ReadRaw, which keeps the last value for one more read of the same name. Listing works
 * on a snapshot, so RewindAttrs must run before GetNextAttrName has names to give. Unset clears
 * all of this state together with the descriptor, and _Open starts with it.
 */
#include "BNode.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "TypeConstants.h"

namespace {

constexpr char kNamespace[] = "user.";
// Leaves out the terminating NUL, so the length can be used to compare and to cut off the prefix.
constexpr size_t kNamespaceLength = sizeof(kNamespace) - 1;
constexpr size_t kTypeSize = 4;
// Most values fit; larger ones are read after asking for their size.
constexpr size_t kFirstReadSize = 4096;

// ENODATA becomes B_ENTRY_NOT_FOUND, which WriteAttr relies on to treat a missing attribute as an
// empty value. Callers that use ERANGE to mean "buffer too small" handle it before they come here.
status_t attr_status(int error) {
    switch (error) {
        case ENODATA:
            return B_ENTRY_NOT_FOUND;
        case ERANGE:
            return B_NAME_TOO_LONG;
        case E2BIG:
            return B_BAD_VALUE;
        case EOPNOTSUPP:
            return B_UNSUPPORTED;
        default:
            return status_from_errno(error);
    }
}

// The kernel's attribute name for ours; B_BAD_VALUE or B_NAME_TOO_LONG when it cannot exist.
status_t kernel_name(const char* name, std::string* out) {
    if (name == nullptr || name[0] == '\0') return B_BAD_VALUE;
    size_t length = strlen(name);
    // The limit covers the prefix too: the full kernel name, without its NUL, stays shorter than
    // B_ATTR_NAME_LENGTH.
    if (length >= B_ATTR_NAME_LENGTH - kNamespaceLength) return B_NAME_TOO_LONG;
    out->assign(kNamespace, kNamespaceLength);
    out->append(name, length);
    return B_OK;
}

bool is_type_character(char c) { return c >= 0x20 && c <= 0x7e; }

// Splits a stored value into its type and where its value bytes begin.
void decode(const std::string& raw, type_code* type, size_t* dataOffset) {
    // The first character becomes the highest byte: "CSTRabc" gives type 0x43535452 and data
    // offset 4. A value shorter than four bytes, such as "abc", is raw from offset 0.
    if (raw.size() >= kTypeSize && is_type_character(raw[0]) && is_type_character(raw[1]) &&
        is_type_character(raw[2]) && is_type_character(raw[3])) {
        *type = (type_code(uint8(raw[0])) << 24) | (type_code(uint8(raw[1])) << 16) |
                (type_code(uint8(raw[2])) << 8) | type_code(uint8(raw[3]));
        *dataOffset = kTypeSize;
    } else {
        *type = B_RAW_TYPE;
        *dataOffset = 0;
    }
}

}  // namespace

BNode::BNode() = default;

BNode::BNode(const char* path) { SetTo(path); }

BNode::~BNode() { Unset(); }

status_t BNode::SetTo(const char* path) {
    // Non-blocking, so that a node on a FIFO does not wait for a writer.
    return _Open(path, O_RDONLY | O_NONBLOCK);
}

// The old node is closed before path is even checked, so any failure leaves this object without a
// descriptor and with the reason in fCStatus.
status_t BNode::_Open(const char* path, int openFlags) {
    Unset();
    if (path == nullptr) return fCStatus = B_BAD_VALUE;
    int fd;
    do {
        // The mode 0666 matters only when openFlags creates a file, and the process's umask
        // reduces it. O_CLOEXEC keeps the descriptor, and a lock held through it, from passing to
        // programs started with exec.
        fd = open(path, openFlags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fCStatus = status_from_errno(errno);
    fFd = fd;
    return fCStatus = B_OK;
}

void BNode::Unset() {
    if (fFd >= 0) close(fFd);
    fFd = -1;
    fLocked = false;
    fAttrNames.clear();
    fAttrIndex = 0;
    // Otherwise a value kept from this node could be served for the same name on the next node
    // opened.
    _ForgetRead();
    fCStatus = B_NO_INIT;
}

status_t BNode::InitCheck() const { return fCStatus; }

status_t BNode::Lock() {
    if (fFd < 0) return B_NO_INIT;
    // flock on a descriptor that already holds the lock would simply succeed, so only this flag
    // makes a second Lock return B_BUSY.
    if (fLocked) return B_BUSY;
    int result;
    do {
        result = flock(fFd, LOCK_EX | LOCK_NB);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return errno == EWOULDBLOCK ? B_BUSY : status_from_errno(errno);
    fLocked = true;
    return B_OK;
}

status_t BNode::Unlock() {
    if (fFd < 0) return B_NO_INIT;
    if (!fLocked) return B_BAD_VALUE;
    if (flock(fFd, LOCK_UN) < 0) return status_from_errno(errno);
    fLocked = false;
    return B_OK;
}

status_t BNode::GetStat(struct stat* st) const {
    if (fFd < 0) return B_NO_INIT;
    if (st == nullptr) return B_BAD_VALUE;
    return fstat(fFd, st) < 0 ? status_from_errno(errno) : B_OK;
}

status_t BNode::SetPermissions(mode_t permissions) {
    if (fFd < 0) return B_NO_INIT;
    // The mask drops the file type bits, so a whole st_mode from GetStat can be passed in.
    return fchmod(fFd, permissions & 07777) < 0 ? status_from_errno(errno) : B_OK;
}

status_t BNode::RewindAttrs() {
    if (fFd < 0) return B_NO_INIT;
    fAttrNames.clear();
    fAttrIndex = 0;
    _ForgetRead();
    std::string list;
    for (;;) {
        // A call with size 0 only reports the space needed; the second call fetches the names. If
        // the list shrank in between, it is cut to what was received.
        ssize_t size = flistxattr(fFd, nullptr, 0);
        if (size < 0) {
            if (errno == EOPNOTSUPP) return B_OK;
            return attr_status(errno);
        }
        list.resize(size_t(size));
        ssize_t got = flistxattr(fFd, list.data(), list.size());
        if (got >= 0) {
            list.resize(size_t(got));
            break;
        }
        // The list grew between the two calls; ask again.
        if (errno != ERANGE) return attr_status(errno);
    }
    // The kernel returns names one after another, each ended by a NUL: "user.a\0user.b\0" yields
    // "a" and "b".
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find('\0', start);
        if (end == std::string::npos) end = list.size();
        size_t length = end - start;
        // A bare "user." has no name left and is skipped. Names that would not fit a
        // B_ATTR_NAME_LENGTH buffer with their NUL are skipped too, which GetNextAttrName depends
        // on.
        if (length > kNamespaceLength && length - kNamespaceLength < B_ATTR_NAME_LENGTH &&
            list.compare(start, kNamespaceLength, kNamespace) == 0)
            fAttrNames.emplace_back(list, start + kNamespaceLength, length - kNamespaceLength);
        start = end + 1;
    }
    return B_OK;
}

status_t BNode::GetNextAttrName(char* buffer) {
    if (fFd < 0) return B_NO_INIT;
    if (buffer == nullptr) return B_BAD_VALUE;
    if (fAttrIndex >= fAttrNames.size()) return B_ENTRY_NOT_FOUND;
    const std::string& name = fAttrNames[fAttrIndex++];
    // Copies the NUL as well; the filter in RewindAttrs guarantees that both fit the caller's
    // buffer.
    memcpy(buffer, name.c_str(), name.size() + 1);
    return B_OK;
}

// On success *raw points into fLastReadValue, so it holds only until the next read or write of an
// attribute on this node. _ForgetRead drops the name and the flag but not the bytes, which is why
// the pointer can be set after it.
status_t BNode::_ReadRaw(const char* name, const std::string** raw) const {
    if (fHasLastRead && name != nullptr && fLastReadName == name) {
        // Served once only: a later look at the same name reads the file system again.
        _ForgetRead();
        *raw = &fLastReadValue;
        return B_OK;
    }
    _ForgetRead();
    std::string kernelName;
    status_t status = kernel_name(name, &kernelName);
    if (status != B_OK) return status;
    char first[kFirstReadSize];
    ssize_t got = fgetxattr(fFd, kernelName.c_str(), first, sizeof(first));
    if (got >= 0) {
        fLastReadValue.assign(first, size_t(got));
    } else {
        // Larger than the first try: ask for the size, and again if it grew meanwhile.
        while (got < 0) {
            // ERANGE means that the buffer was too small; any other error ends the read. The value
            // may grow again between asking for its size and reading it, hence the loop.
            if (errno != ERANGE) return attr_status(errno);
            ssize_t size = fgetxattr(fFd, kernelName.c_str(), nullptr, 0);
            if (size < 0) return attr_status(errno);
            fLastReadValue.resize(size_t(size));
            got = fgetxattr(fFd, kernelName.c_str(), fLastReadValue.data(), fLastReadValue.size());
        }
        fLastReadValue.resize(size_t(got));
    }
    fLastReadName = name;
    fHasLastRead = true;
    *raw = &fLastReadValue;
    return B_OK;
}

void BNode::_ForgetRead() const {
    fHasLastRead = false;
    fLastReadName.clear();
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const {
    if (fFd < 0) return B_NO_INIT;
    if (info == nullptr) return B_BAD_VALUE;
    const std::string* raw;
    status_t status = _ReadRaw(name, &raw);
    if (status != B_OK) return status;
    size_t dataOffset;
    decode(*raw, &info->type, &dataOffset);
    info->size = off_t(raw->size() - dataOffset);
    return B_OK;
}

ssize_t BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer,
                        size_t readBytes) const {
    if (fFd < 0) return B_NO_INIT;
    if (offset < 0 || (buffer == nullptr && readBytes > 0)) return B_BAD_VALUE;
    const std::string* raw;
    status_t status = _ReadRaw(name, &raw);
    if (status != B_OK) return status;
    type_code type;
    size_t dataOffset;
    decode(*raw, &type, &dataOffset);
    size_t size = raw->size() - dataOffset;
    // A negative offset was refused above, so the cast is exact. Reading at or past the end gives
    // 0 bytes, not an error.
    if (uint64(offset) >= size) return 0;
    // With 6 value bytes, offset 4 and room for 8, count is 2.
    size_t count = std::min(readBytes, size - size_t(offset));
    memcpy(buffer, raw->data() + dataOffset + size_t(offset), count);
    return ssize_t(count);
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                         size_t writeBytes) {
    if (fFd < 0) return B_NO_INIT;
    if (offset < 0 || (buffer == nullptr && writeBytes > 0)) return B_BAD_VALUE;
    std::string kernelName;
    status_t status = kernel_name(name, &kernelName);
    if (status != B_OK) return status;
    const char typeChars[kTypeSize] = {char(type >> 24), char(type >> 16), char(type >> 8),
                                       char(type)};
    // decode recognises only four printable characters as a type, so any other code would be read
    // back as B_RAW_TYPE with its bytes counted as data.
    for (char c : typeChars)
        if (!is_type_character(c)) return B_BAD_TYPE;

    std::string raw(typeChars, kTypeSize);
    if (offset > 0) {
        const std::string* old;
        status = _ReadRaw(name, &old);
        // A missing attribute counts as an empty value, so the write goes on and fills the gap
        // with zeros.
        if (status != B_OK && status != B_ENTRY_NOT_FOUND) return status;
        type_code oldType;
        size_t oldOffset = 0;
        if (status == B_OK) decode(*old, &oldType, &oldOffset);
        std::string kept = status == B_OK ? old->substr(oldOffset) : std::string();
        // Cuts as well as pads, so the new value ends where the written bytes end: "XY" at offset
        // 2 of "abcdef" gives "abXY", and at offset 8 it gives "abcdef", two zero bytes and "XY".
        kept.resize(size_t(offset), '\0');
        raw += kept;
    }
    raw.append(static_cast<const char*>(buffer), writeBytes);
    _ForgetRead();
    // Flags of 0 create the attribute or replace it whole, type included.
    if (fsetxattr(fFd, kernelName.c_str(), raw.data(), raw.size(), 0) < 0)
        return attr_status(errno);
    return ssize_t(writeBytes);
}

status_t BNode::RemoveAttr(const char* name) {
    if (fFd < 0) return B_NO_INIT;
    std::string kernelName;
    status_t status = kernel_name(name, &kernelName);
    if (status != B_OK) return status;
    // Forgotten first, so that a later ReadAttr cannot return the removed value.
    _ForgetRead();
    return fremovexattr(fFd, kernelName.c_str()) < 0 ? attr_status(errno) : B_OK;
}
