#include "SettingsHost.h"

#include <cstdio>

#include "CredentialStore.h"
#include "NetworkTimeout.h"
#include "ProgramVersion.h"
#include "SettingsKeys.h"

namespace {

std::string StringOr(const BMessage& settings, const char* key, const char* fallback) {
    const char* value = nullptr;
    return settings.FindString(key, &value) == B_OK && value != nullptr ? value : fallback;
}

}  // namespace

SettingsHost::SettingsHost(const BMessage& settings, const Credentials& credentials)
    : fCredentials(credentials) {
    using namespace SettingsKeys;
    if (settings.FindBool(kUseProxy, &fUseProxy) != B_OK) fUseProxy = false;
    bool secure = false;
    if (settings.FindBool(kServerSecure, &secure) != B_OK) secure = false;
    fServer = {StringOr(settings, kServerHost, kDefaultServerHost),
               StringOr(settings, kServerPath, kDefaultServerPath), secure};
    // A time-out the Settings window would refuse is its default there too.
    int16 timeout = kDefaultNetworkTimeout;
    if (settings.FindInt16(kNetworkTimeout, &timeout) != B_OK || !IsNetworkTimeout(timeout))
        timeout = kDefaultNetworkTimeout;
    fFields = {StringOr(settings, kProxyAddress, ""), StringOr(settings, kProxyPort, ""),
               NetworkTimeoutText(timeout)};
    fProxyUser = StringOr(settings, kProxyUser, "");
}

// As the program restores it into the Network tab: no user name, no password; none filed (or
// no keyring), an empty one.
ProtocolHost::ProxyCredentials SettingsHost::GetProxyCredentials() {
    if (!fProxyCredentials) {
        std::string password;
        if (fProxyUser.empty() ||
            CredentialStore(kProxyKeyring).Lookup(fProxyUser.c_str(), &password) != B_OK)
            password.clear();
        fProxyCredentials = ProxyCredentials{fProxyUser, password};
    }
    return *fProxyCredentials;
}

void SettingsHost::ShowNetworkAlert(const char*, const char* text, const char*) {
    fAlerted = true;
    fprintf(stderr, "quillbeam-post: %s\n", text);
}
