// qb-profile: prepares and tidies a profile of the program (the folder of --profile) from a
// script, with the program's own settings store, so the file is what the program itself writes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "BusAutolaunch.h"
#include "CredentialStore.h"
#include "FindDirectory.h"
#include "ProgramVersion.h"
#include "SettingsFile.h"

namespace {

const char kUsage[] =
    "usage: qb-profile DIR set KEY=VALUE...\n"
    "       qb-profile DIR forget-password USER\n"
    "\n"
    "set:             stores each VALUE as the string setting KEY in the profile DIR's settings\n"
    "                 file (made when missing), keeping its other settings\n"
    "forget-password: removes the password the profile DIR remembers for USER from the keyring\n";

int Usage() {
    fputs(kUsage, stderr);
    return 2;
}

int Set(int count, char** pairs) {
    std::string folder;
    if (application_folder(kProgramSignature, &folder) != B_OK) return 1;
    BPath directory;
    status_t status =
        find_application_directory(B_USER_SETTINGS_DIRECTORY, kProgramSignature, &directory, true);
    SettingsFile settings("Settings", folder.c_str(), B_USER_SETTINGS_DIRECTORY);
    if (status == B_OK) status = settings.InitCheck();
    if (status == B_OK && (status = settings.Load()) == B_ENTRY_NOT_FOUND) status = B_OK;
    for (int i = 0; i < count && status == B_OK; i++) {
        const char* equals = strchr(pairs[i], '=');
        if (equals == nullptr || equals == pairs[i]) return Usage();
        const std::string key(pairs[i], size_t(equals - pairs[i]));
        settings.RemoveName(key.c_str());
        status = settings.AddString(key.c_str(), equals + 1);
    }
    if (status == B_OK) status = settings.Save();
    if (status == B_OK) return 0;
    fprintf(stderr, "qb-profile: cannot write %s: %s\n",
            settings.Path() != nullptr ? settings.Path() : "the settings",
            status_description(status));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Forgetting a password on a desktop without a session bus launches none.
    PreventBusAutolaunch();
    if (argc < 4) return Usage();
    if (set_profile_directory(argv[1]) != B_OK || profile_directory().empty()) return Usage();
    const std::string command = argv[2];
    if (command == "set") return Set(argc - 3, argv + 3);
    if (command == "forget-password" && argc == 4) {
        // Bounded, so a keyring locked meanwhile holds up a script's clean-up for seconds at most.
        const status_t status =
            CredentialStore(kProgramSignature).Remove(argv[3], std::chrono::seconds(5));
        // Nothing to forget, or no keyring at all, leaves nothing behind either.
        return status == B_OK || status == B_ENTRY_NOT_FOUND || status == B_UNSUPPORTED ? 0 : 1;
    }
    return Usage();
}
