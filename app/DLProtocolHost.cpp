#include "DLProtocolHost.h"

#include "BAlert.h"
#include "BAutolock.h"
#include "BTextControl.h"
#include "DLSettings.h"
#include "DLSettingsViewNetwork.h"
#include "SettingsFile.h"
#include "SettingsValues.h"

DLProtocolHost::DLProtocolHost() = default;

DLProtocolHost::~DLProtocolHost() = default;

void DLProtocolHost::SetSettingsWindow(DLSettings* settings) {
    std::lock_guard lock(fLock);
    fSettings = settings;
}

void DLProtocolHost::SetCredentials(const std::string& user, const std::string& password) {
    std::lock_guard lock(fLock);
    fCredentials = {user, password};
}

ProtocolHost::Credentials DLProtocolHost::GetCredentials() {
    std::lock_guard lock(fLock);
    return fCredentials;
}

bool DLProtocolHost::UseProxy() {
    std::lock_guard lock(fLock);
    if (fSettings == nullptr) return false;
    BAutolock settingsLock(fSettings);
    bool useProxy = false;
    if (fSettings->Settings()->FindBool(DLSettings::kUseProxyKey, &useProxy) != B_OK) return false;
    return useProxy;
}

ProtocolHost::Server DLProtocolHost::GetServer() {
    std::lock_guard lock(fLock);
    if (fSettings == nullptr)
        return {DLSettings::kDefaultServerHost, DLSettings::kDefaultServerPath, false};
    BAutolock settingsLock(fSettings);
    SettingsFile* store = fSettings->Settings();
    return {FindOrAddString(store, DLSettings::kServerHostKey, DLSettings::kDefaultServerHost),
            FindOrAddString(store, DLSettings::kServerPathKey, DLSettings::kDefaultServerPath),
            FindOrAddBool(store, DLSettings::kServerSecureKey, false)};
}

ProtocolHost::NetworkFields DLProtocolHost::GetNetworkFields() {
    std::lock_guard lock(fLock);
    if (fSettings == nullptr) return {};
    BAutolock settingsLock(fSettings);
    DLSettingsViewNetwork* network = fSettings->NetworkView();
    return {network->AddressField()->Text(), network->PortField()->Text(),
            network->WaitField()->Text()};
}

void DLProtocolHost::ShowNetworkAlert(const char* windowName, const char* text,
                                      const char* button) {
    auto* alert =
        new BAlert(windowName, text, button, nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
    alert->Go();
}
