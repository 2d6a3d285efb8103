// The proxy's password in the keyring (CredentialStore), filed under the proxy's user name,
// apart from the log-on passwords; it never goes to the settings file. Application thread only,
// as each call may wait for the keyring and the desktop's prompt.
#pragma once

#include <memory>
#include <string>

#include "SupportDefs.h"

class CredentialStore;

class ProxyPassword {
public:
    explicit ProxyPassword(std::shared_ptr<const CredentialStore> store);

    // The password filed under user; empty when there is none or the keyring cannot be asked.
    std::string Restore(const std::string& user);
    // Files password under user, or takes it away when password is empty, and takes away the one
    // filed under the user name before, which nothing reads any more. B_OK, or the keyring's
    // first failure.
    status_t File(const std::string& user, const std::string& password);

private:
    std::shared_ptr<const CredentialStore> fStore;
    // The user name the password was last filed under, or restored from.
    std::string fFiledUser;
};
