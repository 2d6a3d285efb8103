/*
 * Moves the proxy's password along when its user name changes. File can take away a former entry
 * only under the name remembered by an earlier Restore or File.
 */
#include "ProxyPassword.h"

#include "CredentialStore.h"

ProxyPassword::ProxyPassword(std::shared_ptr<const CredentialStore> store)
    : fStore(std::move(store)) {}

std::string ProxyPassword::Restore(const std::string& user) {
    // Remembered even when the lookup fails, so a later File under another name still removes this
    // one.
    fFiledUser = user;
    std::string password;
    if (user.empty() || fStore->Lookup(user.c_str(), &password) != B_OK) return "";
    return password;
}

status_t ProxyPassword::File(const std::string& user, const std::string& password) {
    // An entry that is already absent counts as removed.
    auto removed = [](status_t status) { return status == B_ENTRY_NOT_FOUND ? B_OK : status; };
    status_t status = B_OK;
    if (!fFiledUser.empty() && fFiledUser != user)
        status = removed(fStore->Remove(fFiledUser.c_str()));
    fFiledUser = user;
    if (user.empty()) return status;
    const status_t filed = password.empty() ? removed(fStore->Remove(user.c_str()))
                                            : fStore->Store(user.c_str(), password.c_str());
    // The new password is filed even after a failed removal, whose status is then the one
    // returned.
    return status != B_OK ? status : filed;
}
