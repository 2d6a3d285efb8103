/*
 * Resolves a directory_which to an absolute path from the first source that has one: the profile's
 * sub-folder, then the environment, then a fallback such as a folder below the home directory.
 * find_directory runs this chain, and find_application_directory extends its result with a folder
 * derived from the application's signature. The profile is the only state kept between calls,
 * guarded by sProfileLock; the environment is read again on each lookup.
 */
#include "FindDirectory.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "BPath.h"
#include "CreateDirectory.h"

namespace {

status_t home_directory(std::string* home) {
    const char* value = getenv("HOME");
    if (value != nullptr && value[0] == '/') {
        *home = value;
        return B_OK;
    }
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r returns 0 with found left null when the user has no entry, so both are tested.
    // The strings of entry lie in buffer, so the directory is copied out before returning.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return B_ENTRY_NOT_FOUND;
    *home = found->pw_dir;
    return B_OK;
}

// An absolute value of variable, or fallback below the home directory.
status_t xdg_directory(const char* variable, const char* fallback, std::string* directory) {
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/') {
        *directory = value;
        return B_OK;
    }
    status_t status = home_directory(directory);
    // home_directory has filled directory, so the fallback is appended to it: HOME=/home/ann gives
    // /home/ann/.config. On failure directory stays as it was.
    if (status == B_OK) *directory += fallback;
    return status;
}

std::mutex sProfileLock;
std::string sProfile;

// The profile's sub-folder for which; false when there is no profile or which has none.
bool profile_subdirectory(directory_which which, std::string* directory) {
    const char* leaf = nullptr;
    switch (which) {
        case B_USER_SETTINGS_DIRECTORY:
            leaf = "/config";
            break;
        case B_USER_DATA_DIRECTORY:
            leaf = "/data";
            break;
        case B_USER_CACHE_DIRECTORY:
            leaf = "/cache";
            break;
        case B_USER_STATE_DIRECTORY:
            leaf = "/state";
            break;
        // The home and temporary directories have no place in a profile, so the caller goes on to
        // user_directory.
        default:
            return false;
    }
    std::lock_guard lock(sProfileLock);
    if (sProfile.empty()) return false;
    *directory = sProfile + leaf;
    return true;
}

// One of the user's own directories, as the environment names it.
status_t user_directory(directory_which which, std::string* directory) {
    switch (which) {
        case B_USER_DIRECTORY:
            return home_directory(directory);
        case B_USER_SETTINGS_DIRECTORY:
            return xdg_directory("XDG_CONFIG_HOME", "/.config", directory);
        case B_USER_DATA_DIRECTORY:
            return xdg_directory("XDG_DATA_HOME", "/.local/share", directory);
        case B_USER_CACHE_DIRECTORY:
            return xdg_directory("XDG_CACHE_HOME", "/.cache", directory);
        case B_USER_STATE_DIRECTORY:
            return xdg_directory("XDG_STATE_HOME", "/.local/state", directory);
        case B_SYSTEM_TEMP_DIRECTORY: {
            const char* value = getenv("TMPDIR");
            *directory = value != nullptr && value[0] == '/' ? value : "/tmp";
            return B_OK;
        }
        default:
            return B_BAD_VALUE;
    }
}

}  // namespace

status_t set_profile_directory(const char* folder) {
    if (folder == nullptr) return B_BAD_VALUE;
    std::string absolute;
    if (folder[0] != '\0') {
        // BPath takes a relative folder from the current directory, and drops "." and "..".
        BPath path;
        // Returning here leaves the former profile in force, because sProfile is assigned only
        // once the new path is complete. An empty folder skips this block and clears the profile.
        if (status_t status = path.SetTo(folder); status != B_OK) return status;
        absolute = path.Path();
    }
    std::lock_guard lock(sProfileLock);
    sProfile = absolute;
    return B_OK;
}

std::string profile_directory() {
    std::lock_guard lock(sProfileLock);
    return sProfile;
}

status_t find_directory(directory_which which, BPath* path, bool createIt, BVolume* volume) {
    if (path == nullptr) return B_BAD_VALUE;
    if (volume != nullptr) return B_UNSUPPORTED;
    std::string directory;
    status_t status =
        profile_subdirectory(which, &directory) ? B_OK : user_directory(which, &directory);
    if (status != B_OK) return status;
    // Creation comes before SetTo, so when it fails the caller's path is untouched.
    if (createIt && (status = create_directory(directory.c_str(), 0700)) != B_OK) return status;
    return path->SetTo(directory.c_str());
}

status_t application_folder(const char* signature, std::string* folder) {
    static constexpr char kVendorPrefix[] = "application/x-vnd.";
    static constexpr char kPrefix[] = "application/";
    if (signature == nullptr || folder == nullptr) return B_BAD_VALUE;
    // The longer prefix must be tested first, since it starts with the shorter one:
    // "application/x-vnd.Foo.Bar" gives "Foo.Bar" and then "Foo/Bar", where the shorter prefix
    // would leave "x-vnd" as a folder of its own.
    if (strncmp(signature, kVendorPrefix, sizeof(kVendorPrefix) - 1) == 0)
        *folder = signature + sizeof(kVendorPrefix) - 1;
    else if (strncmp(signature, kPrefix, sizeof(kPrefix) - 1) == 0)
        *folder = signature + sizeof(kPrefix) - 1;
    else
        return B_BAD_VALUE;
    // Characters are swapped one for one, so each search can go on just after the last dot. A dash
    // counts only without dots: "Foo.Bar-Baz" becomes "Foo/Bar-Baz".
    size_t dot = folder->find('.');
    if (dot != std::string::npos) {
        for (; dot != std::string::npos; dot = folder->find('.', dot + 1)) (*folder)[dot] = '/';
    } else {
        size_t dash = folder->find('-');
        if (dash != std::string::npos) (*folder)[dash] = '/';
    }
    return B_OK;
}

status_t find_application_directory(directory_which which, const char* signature, BPath* path,
                                    bool createIt) {
    if (path == nullptr) return B_BAD_VALUE;
    std::string folder;
    status_t status = application_folder(signature, &folder);
    if (status != B_OK) return status;
    BPath found;
    if ((status = find_directory(which, &found, createIt)) != B_OK ||
        (status = found.Append(folder.c_str())) != B_OK)
        return status;
    // find_directory has created only the base directory; this call adds the application's folders
    // below it. found is local, so path changes only when each step has worked.
    if (createIt && (status = create_directory(found.Path(), 0700)) != B_OK) return status;
    *path = found;
    return B_OK;
}
