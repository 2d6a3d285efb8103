// The user's standard directories, after the XDG base directory rules.
// Reads the environment; any thread may call it.
#pragma once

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
    // $TMPDIR, or /tmp.
    B_SYSTEM_TEMP_DIRECTORY = 3100,
};

// Sets path to the directory. With createIt, missing directories of it are created (mode 0700).
// There are no volumes here: a volume other than null is B_UNSUPPORTED. An XDG variable that
// holds a relative path is ignored, as the XDG rules say.
status_t find_directory(directory_which which, BPath* path, bool createIt = false,
                        BVolume* volume = nullptr);
