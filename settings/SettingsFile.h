// The settings store: a BMessage that knows its own file. The file's data is the whole
// flattened message; every leaf value of a plain type is mirrored as one typed attribute, which
// a user may change with the attribute tools and which overrides the flattened value on load.
//
// The store has no lock of its own; its owner decides which thread uses it. Load and Save hold
// the file's exclusive node lock while they run, so another opener cannot lock the file then.
#pragma once

#include "BFile.h"
#include "BMessage.h"
#include "BPath.h"
#include "FindDirectory.h"
#include "StorageDefs.h"

class SettingsFile : public BMessage {
public:
    // Builds the file's path: below which (or "/" for the value -1), then path or, for null,
    // the sub-path made from the running application's signature, then name ("Settings" for
    // null). It does not touch the file.
    SettingsFile(const char* name = nullptr, const char* path = nullptr,
                 directory_which which = B_USER_SETTINGS_DIRECTORY);
    ~SettingsFile() override;

    status_t InitCheck() const;
    // The file's absolute path; null when InitCheck failed.
    const char* Path() const { return fPath.Path(); }

    // Replaces the content with the file's. A missing file leaves the content untouched and
    // returns the open error; data that does not unflatten empties the store. A file or folder
    // of the user's that others may read is made the user's alone (0600, 0700) here and at
    // every save.
    status_t Load();
    // Writes a complete new file (mode 0600; missing folders 0700) next to the old one and puts
    // it in place in one step, so a failure or a crash part way leaves the previous file. When an
    // attribute cannot be written (no room, no attribute support), the new file is still put in
    // place with the attributes written so far, and that error is returned.
    status_t Save() const;
    // Renames the file to its path followed by suffix, replacing an earlier file of that name,
    // so that its bytes and attributes survive untouched beside the place a save writes to.
    status_t MoveAside(const char* suffix) const;

private:
    status_t _BuildPath(const char* name, const char* path, directory_which which);
    // The folder that holds the file, when it is the user's, is made the user's alone.
    void _KeepFolderToOwner() const;
    // Opens and locks the file that a save writes before renaming it over the settings file,
    // emptied of whatever an interrupted save left in it.
    status_t _OpenTemporary(const char* path, BFile* file) const;
    status_t _StoreAttributes(const BMessage* message, BFile* file, const char* prefix) const;
    // Nested messages that one Load works on, each taken out of its parent once and put back
    // at the end of the attribute walk when an attribute changed it.
    class NestedMessages;
    status_t _ExtractAttribute(BMessage* message, BFile* file, const char* attrName, char* name,
                               const attr_info* info, NestedMessages* nested);

    status_t fStatus;
    BPath fPath;
};
