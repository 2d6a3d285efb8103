/*
 * Maps one user's draft to one file, and a Draft to the bytes of that file. Write encodes the
 * draft and hands the whole buffer to replace_file; Read loads the file, lets Decode judge it and
 * moves it aside when it cannot be used. Encode and Decode mirror each other: both work from the
 * same constants and the same table of option fields, so a change to one side must be matched on
 * the other.
 */
#include "DraftStore.h"

#include <cstring>

#include "BFile.h"
#include "BMessage.h"
#include "Crc32.h"
#include "CreateDirectory.h"
#include "EntrySettingsMessage.h"
#include "ReplaceEntry.h"

namespace {

constexpr char kMagic[4] = {'Q', 'B', 'D', 'R'};
constexpr uint32 kDraftRecord = FourCC("drft");
constexpr char kSuffix[] = ".draft";
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;
// Magic and version before the message, the checksum after it.
constexpr size_t kHeaderSize = 8;
// Together with the header this makes 12 bytes the least a file can have. Decode tests that first,
// so its subtractions on unsigned sizes cannot wrap.
constexpr size_t kTrailerSize = 4;

// The option fields, named as the Post Options window's "bx19" names them.
struct OptionField {
    const char* name;
    std::optional<std::string> PostOptions::*option;
};
// Encode and Decode both loop over this table, so a new row is written and read at once. Renaming
// a field makes its value in existing files read as absent, without an error.
constexpr OptionField kOptionFields[] = {
    {"mood_id", &PostOptions::moodId},  {"mood_name", &PostOptions::moodName},
    {"music", &PostOptions::music},     {"usejournal", &PostOptions::journal},
    {"picture", &PostOptions::picture}, {"security", &PostOptions::security},
};

// The low byte goes first whatever the machine's own order: 1 becomes 01 00 00 00.
void AppendU32(std::string* out, uint32 value) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(char((value >> shift) & 0xFF));
}

uint32 ReadU32(const char* bytes) {
    uint32 value = 0;
    // Starts at the highest byte, the last one. The uint8 cast keeps a byte of 0x80 or more from
    // being sign-extended over the bytes already gathered.
    for (int i = 3; i >= 0; i--) value = (value << 8) | uint8(bytes[i]);
    return value;
}

// "%" must stay out of this set: PathOf uses it as its escape, and a plain "%" would let two names
// share a file.
bool IsPlainNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

status_t ReadWholeFile(const char* path, std::string* bytes) {
    BFile file(path, B_READ_ONLY);
    status_t status = file.InitCheck();
    if (status != B_OK) return status;
    off_t size = 0;
    if ((status = file.GetSize(&size)) != B_OK) return status;
    // Tested before the resize, so a huge file costs no memory. An empty file passes here and is
    // refused by Decode as too short.
    if (size < 0 || uint64(size) > DraftStore::kMaxFileSize) return B_BAD_DATA;
    bytes->resize(size_t(size));
    ssize_t got = file.ReadAt(0, bytes->data(), bytes->size());
    if (got < 0) return status_t(got);
    // A file that changed size meanwhile is read as it is now, and the checksum decides.
    bytes->resize(size_t(got));
    return B_OK;
}

}  // namespace

DraftStore::DraftStore(std::string folder) : fFolder(std::move(folder)) {}

// "a.b" gives "a%2Eb.draft": "." is 0x2E, written as its high and then its low half. The uint8
// cast keeps a byte above 0x7F from becoming a negative index into kHex.
std::string DraftStore::PathOf(const std::string& user) const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (char c : user) {
        if (IsPlainNameByte(c)) {
            name += c;
        } else {
            name += '%';
            name += kHex[uint8(c) >> 4];
            name += kHex[uint8(c) & 0xF];
        }
    }
    return fFolder + "/" + name + kSuffix;
}

status_t DraftStore::Write(const std::string& user, const Draft& draft) const {
    // With an empty folder PathOf would yield a path directly under "/". Write reports that as an
    // error, while Read and Remove treat it as having no draft.
    if (fFolder.empty()) return B_NO_INIT;
    const std::string bytes = Encode(draft);
    const std::string path = PathOf(user);
    // The folder is not looked for beforehand: only B_ENTRY_NOT_FOUND leads to creating it and to
    // a single second attempt. Any other result, success included, is final.
    status_t status = replace_file(path.c_str(), bytes.data(), bytes.size(), kFileMode);
    if (status != B_ENTRY_NOT_FOUND) return status;
    // The folder is missing: the first draft of this user account.
    if ((status = create_directory(fFolder.c_str(), kFolderMode)) != B_OK) return status;
    return replace_file(path.c_str(), bytes.data(), bytes.size(), kFileMode);
}

status_t DraftStore::Read(const std::string& user, Draft* draft, std::string* asidePath) const {
    asidePath->clear();
    if (fFolder.empty()) return B_ENTRY_NOT_FOUND;
    const std::string path = PathOf(user);
    std::string bytes;
    status_t status = ReadWholeFile(path.c_str(), &bytes);
    // A missing file is the normal case of no draft, so there is nothing to set aside.
    if (status == B_ENTRY_NOT_FOUND) return status;
    if (status == B_OK && (status = Decode(bytes, draft)) == B_OK) return B_OK;
    // Moved away so that the next Write does not replace it. A failed move only empties asidePath;
    // the caller still gets the status that made the file unusable.
    if (set_entry_aside(path.c_str(), kAsideTag, asidePath) != B_OK) asidePath->clear();
    return status;
}

status_t DraftStore::Remove(const std::string& user) const {
    if (fFolder.empty()) return B_OK;
    status_t status = remove_entry(PathOf(user).c_str());
    return status == B_ENTRY_NOT_FOUND ? B_OK : status;
}

std::string DraftStore::Encode(const Draft& draft) {
    BMessage record(kDraftRecord);
    record.AddString("subject", draft.subject);
    record.AddString("text", draft.text);
    // An option that is not set gets no field, which Decode turns back into an unset one; one set
    // to empty text does get a field.
    for (const OptionField& field : kOptionFields)
        if (const auto& value = draft.options.*field.option) record.AddString(field.name, *value);
    EntrySettingsMessage::Add(&record, draft.options.entry);
    std::string flat;
    record.Flatten(&flat);

    // kMagic has no terminating null, so its length must be given.
    std::string bytes(kMagic, sizeof(kMagic));
    AppendU32(&bytes, kVersion);
    bytes += flat;
    // The checksum covers the magic, the version and the message, so it has to be computed after
    // all three are in place.
    AppendU32(&bytes, crc32_of(bytes.data(), bytes.size()));
    return bytes;
}

// The checksum is tested before the version, so a damaged version number counts as damage and not
// as a newer format. It follows that a newer version is recognised only while it keeps this magic,
// the version's place and the trailing checksum.
status_t DraftStore::Decode(const std::string& bytes, Draft* draft) {
    if (bytes.size() < kHeaderSize + kTrailerSize || memcmp(bytes.data(), kMagic, 4) != 0)
        return B_BAD_DATA;
    // In a file of 100 bytes, 96 are checked and 88 of those are the message.
    const size_t checked = bytes.size() - kTrailerSize;
    if (crc32_of(bytes.data(), checked) != ReadU32(bytes.data() + checked)) return B_BAD_DATA;
    const uint32 version = ReadU32(bytes.data() + 4);
    if (version > kVersion) return B_UNSUPPORTED;
    if (version != kVersion) return B_BAD_DATA;

    BMessage record;
    if (record.Unflatten(bytes.data() + kHeaderSize, ssize_t(checked - kHeaderSize)) != B_OK ||
        record.what != kDraftRecord)
        return B_BAD_DATA;
    // Filled apart from the caller's draft, which therefore stays untouched when a later field
    // fails.
    Draft read;
    if (record.FindString("subject", &read.subject) != B_OK ||
        record.FindString("text", &read.text) != B_OK)
        return B_BAD_DATA;
    for (const OptionField& field : kOptionFields) {
        std::string value;
        status_t status = record.FindString(field.name, &value);
        if (status == B_OK)
            read.options.*field.option = std::move(value);
        else if (status != B_NAME_NOT_FOUND)
            return B_BAD_DATA;
    }
    // Files written before the entry's settings were kept have none of their fields.
    if (EntrySettingsMessage::Read(record, &read.options.entry) != B_OK) return B_BAD_DATA;
    *draft = std::move(read);
    return B_OK;
}
