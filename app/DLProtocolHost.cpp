/*
 * Gives each exchange its credentials, settings and cancel. Credentials are copied under the
 * mutex; settings are read through a TargetLock on the Settings window, with a fixed fallback when
 * that lock fails. The cancel depends on the calling thread, so a log-on has to be armed on the
 * thread that runs its exchanges.
 */
#include "DLProtocolHost.h"

#include "BAlert.h"
#include "BTextControl.h"
#include "DLSettings.h"
#include "DLSettingsViewNetwork.h"
#include "NetCancel.h"
#include "SettingsFile.h"
#include "SettingsValues.h"
#include "TargetLock.h"

DLProtocolHost::DLProtocolHost() : fCancel(std::make_shared<NetCancel>()) {}

DLProtocolHost::~DLProtocolHost() = default;

void DLProtocolHost::SetSettingsWindow(DLSettings* settings) {
    std::lock_guard lock(fLock);
    // A null window leaves an invalid messenger, so later locks fail and the getters return their
    // fallbacks.
    fSettings = settings != nullptr ? BMessenger(settings) : BMessenger();
}

void DLProtocolHost::SetCredentials(const std::string& user, const std::string& password) {
    std::lock_guard lock(fLock);
    fCredentials = {user, password};
}

ProtocolHost::Credentials DLProtocolHost::GetCredentials() {
    std::lock_guard lock(fLock);
    return fCredentials;
}

// The messenger is copied under the mutex and the window locked after it is released. A window
// deleted meanwhile fails its lock instead of being touched.
BMessenger DLProtocolHost::_SettingsWindow() {
    std::lock_guard lock(fLock);
    return fSettings;
}

bool DLProtocolHost::UseProxy() {
    TargetLock<DLSettings> settings(_SettingsWindow());
    if (!settings.IsLocked()) return false;
    bool useProxy = false;
    if (settings->Settings()->FindBool(DLSettings::kUseProxyKey, &useProxy) != B_OK) return false;
    return useProxy;
}

ProtocolHost::Server DLProtocolHost::GetServer() {
    TargetLock<DLSettings> settings(_SettingsWindow());
    if (!settings.IsLocked())
        return {DLSettings::kDefaultServerHost, DLSettings::kDefaultServerPath, false};
    SettingsFile* store = settings->Settings();
    return {FindOrAddString(store, DLSettings::kServerHostKey, DLSettings::kDefaultServerHost),
            FindOrAddString(store, DLSettings::kServerPathKey, DLSettings::kDefaultServerPath),
            FindOrAddBool(store, DLSettings::kServerSecureKey, false)};
}

ProtocolHost::NetworkFields DLProtocolHost::GetNetworkFields() {
    TargetLock<DLSettings> settings(_SettingsWindow());
    if (!settings.IsLocked()) return {};
    DLSettingsViewNetwork* network = settings->NetworkView();
    // The returned value is built before the TargetLock is destroyed, so the fields are read while
    // the window is still locked.
    return {network->AddressField()->Text(), network->PortField()->Text(), settings->WaitText()};
}

ProtocolHost::ProxyCredentials DLProtocolHost::GetProxyCredentials() {
    TargetLock<DLSettings> settings(_SettingsWindow());
    if (!settings.IsLocked()) return {};
    DLSettingsViewNetwork* network = settings->NetworkView();
    return {network->ProxyUserField()->Text(), network->ProxyPasswordField()->Text()};
}

void DLProtocolHost::ShowNetworkAlert(const char* windowName, const char* text,
                                      const char* button) {
    auto* alert =
        new BAlert(windowName, text, button, nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
    // Go without an invoker returns only once the alert is answered, and the alert deletes itself,
    // so nothing is freed here.
    alert->Go();
}

std::shared_ptr<const NetCancel> DLProtocolHost::ExchangeCancel() {
    std::lock_guard lock(fLock);
    // Workers may run exchanges while a log-on is armed. They fail the thread test and get
    // fCancel, so cancelling the log-on leaves theirs running.
    if (fLogOnCancel != nullptr && find_thread(nullptr) == fLogOnThread) return fLogOnCancel;
    return fCancel;
}

// A quit that fired before the arming still ends the log-on: the arming reads the quit's cancel
// after CancelAll has set it, or CancelAll finds the armed one.
void DLProtocolHost::ArmLogOnCancel() {
    std::lock_guard lock(fLock);
    // Made anew each time: a cancel fired for an earlier log-on would end this one at once.
    fLogOnCancel = std::make_shared<NetCancel>();
    fLogOnThread = find_thread(nullptr);
    if (fCancel->IsCanceled()) fLogOnCancel->Cancel();
}

void DLProtocolHost::DisarmLogOnCancel() {
    std::lock_guard lock(fLock);
    fLogOnCancel.reset();
    fLogOnThread = -1;
}

void DLProtocolHost::CancelLogOn() {
    std::lock_guard lock(fLock);
    if (fLogOnCancel != nullptr) fLogOnCancel->Cancel();
}

void DLProtocolHost::CancelAll() {
    // fCancel has to go first. In the other order, a log-on armed between the two calls would find
    // fCancel not yet set and miss both.
    fCancel->Cancel();
    CancelLogOn();
}

bool DLProtocolHost::CheckFriends() {
    TargetLock<DLSettings> settings(_SettingsWindow());
    if (!settings.IsLocked()) return false;
    return FindOrAddBool(settings->Settings(), DLSettings::kCheckFriendsKey, true);
}
