#include "SettingsFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BApplication.h"
#include "CreateDirectory.h"
#include "ReplaceEntry.h"
#include "TypeConstants.h"

namespace {

constexpr char kDefaultLeaf[] = "Settings";
constexpr int32 kMaxRepeatedValues = 999999999;
// The file and its folders are the user's alone.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// Takes from a node of the user's own every permission beyond allowed.
void KeepToOwner(BNode* node, mode_t allowed) {
    struct stat info;
    if (node->GetStat(&info) != B_OK || info.st_uid != geteuid()) return;
    if ((info.st_mode & 07777 & ~allowed) != 0) node->SetPermissions(info.st_mode & allowed);
}

// A settings file is small; anything far larger is not one, and is not read into memory.
constexpr off_t kMaxDataSize = 64 * 1024 * 1024;

// The leaf types that are mirrored as attributes; the same list serves writing and reading.
bool is_leaf_type(type_code type) {
    switch (type) {
        case B_BOOL_TYPE:
        case B_POINT_TYPE:
        case B_INT8_TYPE:
        case B_CHAR_TYPE:
        case B_STRING_TYPE:
        case B_DOUBLE_TYPE:
        case B_FLOAT_TYPE:
        case B_INT64_TYPE:
        case B_INT32_TYPE:
        case B_MIME_TYPE:
        case B_OFF_T_TYPE:
        case B_RECT_TYPE:
        case B_RGB_COLOR_TYPE:
        case B_INT16_TYPE:
        case B_SIZE_T_TYPE:
        case B_SSIZE_T_TYPE:
        case B_TIME_TYPE:
        case B_UINT8_TYPE:
        case B_UINT64_TYPE:
        case B_UINT32_TYPE:
        case B_UINT16_TYPE:
            return true;
        default:
            return false;
    }
}

bool is_text_type(type_code type) { return type == B_STRING_TYPE || type == B_MIME_TYPE; }

// Number of decimal digits of value (value >= 0).
int digits_of(int32 value) {
    char buffer[16];
    return snprintf(buffer, sizeof(buffer), "%ld", long(value));
}

// Replaces value index of field name with the attribute's bytes, when such a value exists and
// the bytes are a well-formed value of the type.
status_t replace_from_attribute(BMessage* message, BFile* file, const char* attrName,
                                const char* name, int32 index, const attr_info* info,
                                bool* replaced) {
    const void* current;
    ssize_t currentSize;
    if (message->FindData(name, info->type, index, &current, &currentSize) != B_OK) return B_OK;
    // Hand-edited values of the wrong size, or text without its NUL, are ignored.
    if (!is_text_type(info->type) && info->size != currentSize) return B_OK;
    if (is_text_type(info->type) && info->size < 1) return B_OK;
    std::string bytes;
    bytes.resize(size_t(info->size));
    ssize_t got = file->ReadAttr(attrName, info->type, 0, bytes.data(), bytes.size());
    if (got < 0) return status_t(got);
    if (size_t(got) < bytes.size()) return B_IO_ERROR;
    if (is_text_type(info->type) && bytes.back() != '\0') return B_OK;
    // Unchanged values need no replacing; this keeps loading a large store cheap.
    if (currentSize == ssize_t(bytes.size()) && memcmp(current, bytes.data(), bytes.size()) == 0)
        return B_OK;
    status_t status =
        message->ReplaceData(name, info->type, index, bytes.data(), ssize_t(bytes.size()));
    *replaced = status == B_OK;
    return status;
}

}  // namespace

class SettingsFile::NestedMessages {
public:
    // The nested message name at index of parent, taken out on first use; null when there is
    // none.
    BMessage* Get(BMessage* parent, const char* name, int32 index, status_t* status) {
        for (Entry& entry : fEntries)
            if (entry.parent == parent && entry.index == index && entry.name == name)
                return entry.message.get();
        if (!parent->HasMessage(name, index)) return nullptr;
        auto message = std::make_unique<BMessage>();
        if ((*status = parent->FindMessage(name, index, message.get())) != B_OK) return nullptr;
        fEntries.push_back({parent, name, index, std::move(message), false});
        return fEntries.back().message.get();
    }

    void MarkChanged(const BMessage* message) {
        for (Entry& entry : fEntries)
            if (entry.message.get() == message) entry.changed = true;
    }

    // Puts every changed message back into its parent. Children were taken out after their
    // parents, so walking backwards puts the innermost back first.
    status_t PutBack() {
        status_t result = B_OK;
        for (auto entry = fEntries.rbegin(); entry != fEntries.rend(); ++entry) {
            if (!entry->changed) continue;
            status_t status = entry->parent->ReplaceMessage(entry->name.c_str(), entry->index,
                                                            entry->message.get());
            if (status == B_OK)
                MarkChanged(entry->parent);
            else if (result == B_OK)
                result = status;
        }
        return result;
    }

private:
    struct Entry {
        BMessage* parent;
        std::string name;
        int32 index;
        std::unique_ptr<BMessage> message;
        bool changed;
    };
    std::vector<Entry> fEntries;
};

SettingsFile::SettingsFile(const char* name, const char* path, directory_which which) {
    fStatus = _BuildPath(name, path, which);
    // Whatever failed, no half-built path is left for Load or Save to open.
    if (fStatus != B_OK) fPath.Unset();
}

status_t SettingsFile::_BuildPath(const char* name, const char* path, directory_which which) {
    status_t status;
    if (int32(which) == -1)
        status = fPath.SetTo("/");
    else
        status = find_directory(which, &fPath, false, nullptr);
    if (status != B_OK) return status;

    if (path != nullptr) {
        status = fPath.Append(path);
    } else {
        // Without an application object there is no signature to read.
        if (be_app == nullptr) return B_NO_INIT;
        app_info info;
        if ((status = be_app->GetAppInfo(&info)) != B_OK) return status;
        info.signature[sizeof(info.signature) - 1] = '\0';
        std::string folder;
        if ((status = application_folder(info.signature, &folder)) != B_OK) return status;
        status = fPath.Append(folder.c_str());
    }
    if (status != B_OK) return status;
    return fPath.Append(name != nullptr ? name : kDefaultLeaf);
}

SettingsFile::~SettingsFile() = default;

status_t SettingsFile::InitCheck() const { return fStatus; }

status_t SettingsFile::Load() {
    BFile file(fPath.Path(), B_READ_ONLY);
    status_t status = file.InitCheck();
    if (status != B_OK) return status;
    if ((status = file.Lock()) != B_OK) return status;
    KeepToOwner(&file, kFileMode);
    _KeepFolderToOwner();

    off_t size = 0;
    if ((status = file.GetSize(&size)) == B_OK && size > kMaxDataSize) status = B_BAD_DATA;
    std::string data;
    if (status == B_OK) {
        data.resize(size_t(size));
        ssize_t got = file.ReadAt(0, data.data(), data.size());
        if (got < 0)
            status = status_t(got);
        else
            data.resize(size_t(got));
    }
    if (status == B_OK) status = Unflatten(data.data(), ssize_t(data.size()));
    if (status == B_OK) status = file.RewindAttrs();
    if (status != B_OK) {
        MakeEmpty();
        file.Unlock();
        return status;
    }

    NestedMessages nested;
    char attrName[B_ATTR_NAME_LENGTH];
    while ((status = file.GetNextAttrName(attrName)) == B_OK) {
        attr_info info;
        if ((status = file.GetAttrInfo(attrName, &info)) != B_OK) break;
        if (!is_leaf_type(info.type)) continue;
        char name[B_ATTR_NAME_LENGTH];
        memcpy(name, attrName, sizeof(name));
        if ((status = _ExtractAttribute(this, &file, attrName, name, &info, &nested)) != B_OK)
            break;
    }
    if (status == B_ENTRY_NOT_FOUND) status = B_OK;
    // What was applied stays applied, also when the walk failed.
    status_t putBack = nested.PutBack();
    if (status == B_OK) status = putBack;
    file.Unlock();
    return status;
}

status_t SettingsFile::_ExtractAttribute(BMessage* message, BFile* file, const char* attrName,
                                         char* name, const attr_info* info,
                                         NestedMessages* nested) {
    bool replaced = false;
    status_t status;
    char* colon = strchr(name, ':');
    if (colon == nullptr) {
        status = replace_from_attribute(message, file, attrName, name, 0, info, &replaced);
        if (replaced) nested->MarkChanged(message);
        return status;
    }

    int32 index = 0;
    char* rest;
    *colon = '\0';
    if (colon[1] != ':') {
        rest = colon + 1;
    } else {
        // "N::number", then the end of the name or ":" and the rest of it. Only plain digits
        // count as a number; anything else makes the attribute one that matches no value.
        char* digits = colon + 2;
        if (*digits < '0' || *digits > '9') return B_OK;
        errno = 0;
        char* end;
        long number = strtol(digits, &end, 10);
        if (errno == ERANGE || number > kMaxRepeatedValues) return B_OK;
        index = int32(number);
        if (*end == '\0') {
            status = replace_from_attribute(message, file, attrName, name, index, info, &replaced);
            if (replaced) nested->MarkChanged(message);
            return status;
        }
        if (*end != ':') return B_OK;
        rest = end + 1;
    }

    status = B_OK;
    BMessage* child = nested->Get(message, name, index, &status);
    if (child == nullptr) return status;
    return _ExtractAttribute(child, file, attrName, rest, info, nested);
}

status_t SettingsFile::Save() const {
    const char* path = fPath.Path();
    if (path == nullptr) return B_NO_INIT;

    // The current file stays locked until the new one has replaced it, and the new one is
    // locked before it appears under the name: another opener finds a locked node throughout.
    BFile current(path, B_READ_ONLY);
    status_t status = current.InitCheck();
    if (status == B_OK) {
        if ((status = current.Lock()) != B_OK) return status;
    } else if (status != B_ENTRY_NOT_FOUND) {
        return status;
    }

    std::string temporaryPath = std::string(path) + ".tmp";
    BFile temporary;
    if ((status = _OpenTemporary(temporaryPath.c_str(), &temporary)) != B_OK) return status;
    if ((status = temporary.SetPermissions(kFileMode)) != B_OK) return status;
    _KeepFolderToOwner();

    std::string data;
    if ((status = Flatten(&data)) != B_OK) return status;
    ssize_t written = temporary.Write(data.data(), data.size());
    if (written < 0) return status_t(written);

    // The data is the complete copy, so a failed attribute does not stop the file from being
    // put in place; its error is returned afterwards. Running out of room for attributes (ext4
    // gives a file about 4 KB, a few dozen saved moods) is no failure: the attributes that fit
    // are kept.
    status_t attributeStatus = _StoreAttributes(this, &temporary, "");
    if (attributeStatus == B_DEVICE_FULL) attributeStatus = B_OK;
    if ((status = temporary.Sync()) != B_OK) return status;
    if ((status = replace_entry(temporaryPath.c_str(), path)) != B_OK) return status;
    return attributeStatus;
}

status_t SettingsFile::MoveAside(const char* suffix) const {
    const char* path = fPath.Path();
    if (path == nullptr) return B_NO_INIT;
    if (suffix == nullptr || suffix[0] == '\0') return B_BAD_VALUE;
    return replace_entry(path, (std::string(path) + suffix).c_str());
}

void SettingsFile::_KeepFolderToOwner() const {
    BPath parent;
    if (fPath.GetParent(&parent) != B_OK) return;
    BNode folder(parent.Path());
    if (folder.InitCheck() == B_OK) KeepToOwner(&folder, kFolderMode);
}

status_t SettingsFile::_OpenTemporary(const char* path, BFile* file) const {
    constexpr uint32 kMode = B_READ_WRITE | B_CREATE_FILE;
    status_t status = file->SetTo(path, kMode);
    if (status == B_ENTRY_NOT_FOUND) {
        // A directory of the path is missing: first run.
        BPath parent;
        if ((status = fPath.GetParent(&parent)) != B_OK) return status;
        if ((status = create_directory(parent.Path(), kFolderMode)) != B_OK) return status;
        status = file->SetTo(path, kMode);
    }
    if (status != B_OK) return status;
    // Another save holds it, or has just renamed it into place: this one gives way.
    if ((status = file->Lock()) != B_OK) return status;
    struct stat opened, named;
    BNode byName(path);
    if ((status = byName.InitCheck()) != B_OK || (status = byName.GetStat(&named)) != B_OK ||
        (status = file->GetStat(&opened)) != B_OK)
        return status;
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) return B_BUSY;

    // Left over from an interrupted save: its data and attributes must not reach the new file.
    if ((status = file->SetSize(0)) != B_OK) return status;
    if ((status = file->RewindAttrs()) != B_OK) return status;
    char name[B_ATTR_NAME_LENGTH];
    while (file->GetNextAttrName(name) == B_OK)
        if ((status = file->RemoveAttr(name)) != B_OK) return status;
    return B_OK;
}

status_t SettingsFile::_StoreAttributes(const BMessage* message, BFile* file,
                                        const char* prefix) const {
    int32 fieldCount = message->CountNames(B_ANY_TYPE);
    for (int32 i = 0; i < fieldCount; ++i) {
        char* name;
        type_code type;
        int32 count;
        status_t status = message->GetInfo(B_ANY_TYPE, i, &name, &type, &count);
        if (status != B_OK) return status;
        // Such a name could not be told apart from the prefix separators on loading.
        if (strchr(name, ':') != nullptr) return B_OK;
        if (count > kMaxRepeatedValues) continue;
        if (type != B_MESSAGE_TYPE && !is_leaf_type(type)) continue;

        int width = count > 1 ? digits_of(count - 1) : 0;
        for (int32 j = 0; j < count; ++j) {
            std::string attrName = std::string(prefix) + name;
            if (count > 1) {
                char number[16];
                snprintf(number, sizeof(number), "::%0*ld", width, long(j));
                attrName += number;
            }
            if (type == B_MESSAGE_TYPE) {
                BMessage nested;
                if ((status = message->FindMessage(name, j, &nested)) != B_OK) return status;
                attrName += ":";
                if ((status = _StoreAttributes(&nested, file, attrName.c_str())) != B_OK)
                    return status;
            } else {
                const void* data;
                ssize_t size;
                if ((status = message->FindData(name, type, j, &data, &size)) != B_OK)
                    return status;
                ssize_t written = file->WriteAttr(attrName.c_str(), type, 0, data, size_t(size));
                if (written < 0) return status_t(written);
            }
        }
    }
    return B_OK;
}
