// The user's standard directories, after the XDG base directory rules, or those of a profile:
// a folder that holds all of them, so that one run keeps its settings, drafts and archive apart
// from the user's own. Reads the environment; any thread may call it.
#pragma once

#include <string>

#include "SupportDefs.h"

class BPath;
class BVolume;

enum directory_which : int32 {
    // $HOME (or the password database's home directory).
    B_USER_DIRECTORY = 3000,
    // $XDG_CONFIG_HOME, or ~/.config.
    B_USER_SETTINGS_DIRECTORY = 3001,
    // $XDG_DATA_HOME, or ~/.local/share.
    B_USER_DATA_DIRECTORY = 3002,
    // $XDG_CACHE_HOME, or ~/.cache.
    B_USER_CACHE_DIRECTORY = 3003,
    // $XDG_STATE_HOME, or ~/.local/state: what a program keeps between runs that is neither a
    // setting nor a document (drafts, archives, histories).
    B_USER_STATE_DIRECTORY = 3004,
    // $TMPDIR, or /tmp.
    B_SYSTEM_TEMP_DIRECTORY = 3100,
};

// Sets path to the directory. With createIt, missing directories of it are created (mode 0700).
// There are no volumes here: a volume other than null is B_UNSUPPORTED. An XDG variable that
// holds a relative path is ignored, as the XDG rules say.
status_t find_directory(directory_which which, BPath* path, bool createIt = false,
                        BVolume* volume = nullptr);

// Makes the settings, data, cache and state directories "config", "data", "cache" and "state"
// below folder for the rest of the process, whatever the environment says; the home and
// temporary directories stay. folder is made absolute (it need not exist yet); "" goes back to
// the user's own directories. Call it at start-up, before any other thread looks a directory up.
status_t set_profile_directory(const char* folder);
// The absolute folder set_profile_directory gave, or "" for the user's own directories.
std::string profile_directory();

// The folder an application keeps its files in below one of the directories above, named after
// its signature: "application/x-vnd." or else "application/" is dropped, and every "." becomes
// "/" (the first "-" when there is no "."), so "application/x-ZVK.Quillbeam-Client" gives
// "x-ZVK/Quillbeam-Client". Any other signature is B_BAD_VALUE.
status_t application_folder(const char* signature, std::string* folder);

// Sets path to which's directory with the application's folder appended. With createIt, the
// missing directories of that path are created readable by their owner only (mode 0700).
status_t find_application_directory(directory_which which, const char* signature, BPath* path,
                                    bool createIt = false);
