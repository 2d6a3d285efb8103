// How start-up loads the settings store without ever destroying a file it cannot read. A file
// whose content is damaged (cut short, stray bytes, not a settings file at all, too large) is
// moved aside before anything is written: it stays beside its place under kDamagedSuffix, the
// newest damaged copy replacing an older one, and the store starts from the defaults. A file that
// cannot be read for another reason (no permission, a directory in its place, an I/O error), or
// that cannot be moved aside, stays where it is and is never written over in this run. A missing
// file is created at once, as on a first run, and so is one that holds no field.
//
// Used once, by the thread that owns the store, before any other thread uses it.
#pragma once

#include <string>

#include "SettingsFile.h"

class SettingsStartup {
public:
    static constexpr char kDamagedSuffix[] = ".damaged";

    enum class Outcome {
        kLoaded,       // read, or created on a first run: nothing to tell
        kKeptAside,    // damaged: moved aside, the defaults are in use
        kLeftInPlace,  // unreadable: left as it is, and never saved over
    };

    // Loads store, whose InitCheck is B_OK, and does with the file what the outcome asks.
    static SettingsStartup Load(SettingsFile* store);

    Outcome GetOutcome() const { return fOutcome; }
    // The load's error behind the outcome; B_OK for kLoaded.
    status_t Reason() const { return fReason; }
    // Whether the store may be written over the file in this run.
    bool MaySave() const { return fOutcome != Outcome::kLeftInPlace; }

    // What the user is told once start-up is done; empty for kLoaded.
    std::string AlertText() const;
    // What the user is told when a save of the file at path failed with status.
    static std::string SaveFailureText(const char* path, status_t status);

private:
    Outcome fOutcome = Outcome::kLoaded;
    status_t fReason = B_OK;
    std::string fPath;
};
