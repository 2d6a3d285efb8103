#include "SettingsStartup.h"

SettingsStartup SettingsStartup::Load(SettingsFile* store) {
    SettingsStartup startup;
    startup.fPath = store->Path() != nullptr ? store->Path() : "";
    const status_t status = store->Load();
    if (status == B_OK || status == B_ENTRY_NOT_FOUND) {
        // A failed first save is not told now: the save at quit tells it, if it fails again.
        if (status != B_OK || store->CountNames(B_ANY_TYPE) == 0) store->Save();
        return startup;
    }
    startup.fReason = status;
    // Only data that does not parse is damage of the content; anything else is the file's
    // access, and the file may be perfectly good.
    if (status == B_BAD_DATA && store->MoveAside(kDamagedSuffix) == B_OK) {
        startup.fOutcome = Outcome::kKeptAside;
        store->MakeEmpty();
        store->Save();
    } else {
        startup.fOutcome = Outcome::kLeftInPlace;
    }
    return startup;
}

std::string SettingsStartup::AlertText() const {
    switch (fOutcome) {
        case Outcome::kLoaded:
            return {};
        case Outcome::kKeptAside:
            return "The settings file \"" + fPath + "\" is damaged and could not be read. It has " +
                   "been kept as \"" + fPath + kDamagedSuffix +
                   "\", and the default settings are in use.";
        case Outcome::kLeftInPlace:
            return "The settings file \"" + fPath + "\" could not be read (" +
                   status_description(fReason) +
                   "). It has been left as it is, and settings changed now will not be saved.";
    }
    return {};
}

std::string SettingsStartup::SaveFailureText(const char* path, status_t status) {
    return std::string("The settings could not be saved to \"") + (path != nullptr ? path : "") +
           "\" (" + status_description(status) + ").";
}
