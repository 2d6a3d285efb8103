#include "DLSettings.h"

#include "BAlert.h"
#include "BApplication.h"
#include "BCheckBox.h"
#include "BTab.h"
#include "BTabView.h"
#include "BTextControl.h"
#include "DLSettingsViewNetwork.h"
#include "DLSettingsViewNotices.h"
#include "DLSettingsViewServer.h"
#include "DLSettingsViewSpelling.h"
#include "MessageCodes.h"
#include "NetworkTimeout.h"
#include "ServerAddress.h"
#include "SettingsFile.h"
#include "SettingsValues.h"
#include "TypeConstants.h"

namespace {

using SettingsKeys::kNetworkTimeout;
using SettingsKeys::kProxyAddress;
using SettingsKeys::kProxyPort;

// How many bytes one edit put in: what lies between the parts that stayed the same.
size_t InsertedBytes(const std::string& before, const std::string& after) {
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        prefix++;
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        suffix++;
    return after.size() - prefix - suffix;
}

}  // namespace

DLSettings::DLSettings()
    : BWindow(BRect(100, 100, 460, 411), "Settings", B_TITLED_WINDOW,
              B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE | B_CLOSE_ON_ESCAPE, B_CURRENT_WORKSPACE) {
    fBackground =
        new BView(BRect(0, 0, 360, 311), "View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE);
    fBackground->SetViewColor(216, 216, 216);
    AddChild(fBackground);

    fTabView = new BTabView(
        BRect(3, 5, 357, 307), "View", B_WIDTH_FROM_WIDEST, B_FOLLOW_ALL_SIDES,
        B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS | B_NAVIGABLE);
    fBackground->AddChild(fTabView);

    fNetwork = new DLSettingsViewNetwork(BRect(5, 5, 347, 273));
    fTabView->AddTab(fNetwork, new BTab());
    fServer = new DLSettingsViewServer(BRect(5, 5, 347, 273));
    fTabView->AddTab(fServer, new BTab());
    fNotices = new DLSettingsViewNotices(BRect(5, 5, 347, 217));
    fTabView->AddTab(fNotices, new BTab());
    fTabView->Select(0);

    // The window's thread has not started: the store is this thread's alone for now. A file
    // that cannot be read is never written over: it is kept aside or left alone.
    fSettings = std::make_unique<SettingsFile>(nullptr, nullptr, B_USER_SETTINGS_DIRECTORY);
    if (fSettings->InitCheck() == B_OK) fStartup = SettingsStartup::Load(fSettings.get());
    _FillControls();
    _FillServer();
    _FillNotices();
}

DLSettings::~DLSettings() = default;

// Runs in the window thread, with the window locked.
void DLSettings::MessageReceived(BMessage* message) {
    switch (message->what) {
        case kMsgProxyAddress:
            _StoreAddress();
            break;
        case kMsgProxyPort:
            _StorePort();
            break;
        case kMsgUseProxy:
            _StoreUseProxy();
            break;
        case kMsgNetworkTimeout:
            _StoreTimeout();
            break;
        case kMsgProxyUser:
            _StoreProxyUser();
            break;
        case kMsgProxyPassword:
            _ProxyPasswordChanged();
            break;
        case kMsgServerHost:
            _StoreHost();
            break;
        case kMsgServerHostEdited:
            _HostEdited(message);
            break;
        case kMsgServerPath:
            _StorePath();
            break;
        case kMsgServerSecure:
            _StoreSecure();
            break;
        case kMsgCheckFriends:
            _StoreCheckFriends();
            break;
        // Everything else, the disabled import button's code included, is dropped.
        default:
            break;
    }
}

status_t DLSettings::SaveSettings() {
    if (!fStartup.MaySave()) return B_NOT_ALLOWED;
    return fSettings->Save();
}

void DLSettings::AddSpellingTab(std::shared_ptr<SpellChecker> checker) {
    fSpelling =
        new DLSettingsViewSpelling(BRect(5, 5, 347, 217), fSettings.get(), std::move(checker));
    fTabView->AddTab(fSpelling, new BTab());
}

// What was changed here is on disk from now on, so a crash before the quit keeps it. A failure
// goes to the application, which tells the first one of a run.
bool DLSettings::QuitRequested() {
    Hide();
    _StoreShownTexts();
    const status_t status = SaveSettings();
    if (status != B_OK && status != B_NOT_ALLOWED && be_app != nullptr) {
        BMessage failed(kMsgSettingsNotSaved);
        failed.AddInt32(kSaveStatusField, status);
        be_app->PostMessage(&failed);
    }
    return false;
}

std::string DLSettings::WaitText() const {
    if (ParseNetworkTimeout(fNetwork->WaitField()->Text())) return fNetwork->WaitField()->Text();
    return NetworkTimeoutText(_StoredTimeout());
}

// Adds each missing network key with its default and shows the values.
void DLSettings::_FillControls() {
    SettingsFile* store = fSettings.get();
    const char* address = "";
    if (store->FindString(kProxyAddress, &address) == B_NAME_NOT_FOUND)
        store->AddString(kProxyAddress, address);
    fNetwork->AddressField()->SetText(address);

    const char* port = "";
    if (store->FindString(kProxyPort, &port) == B_NAME_NOT_FOUND)
        store->AddString(kProxyPort, port);
    fNetwork->PortField()->SetText(port);

    bool useProxy = false;
    if (store->FindBool(kUseProxyKey, &useProxy) == B_NAME_NOT_FOUND)
        store->AddBool(kUseProxyKey, useProxy);
    if (useProxy) fNetwork->UseProxyBox()->SetValue(B_CONTROL_ON);

    // The password is not a setting: the application fills it in from the keyring.
    fNetwork->ProxyUserField()->SetText(FindOrAddString(store, kProxyUserKey, "").c_str());

    // A time-out the field would refuse (an older file's 0 or -7) is not kept either.
    int16 timeout = kDefaultNetworkTimeout;
    if (store->FindInt16(kNetworkTimeout, &timeout) != B_OK || !IsNetworkTimeout(timeout)) {
        timeout = kDefaultNetworkTimeout;
        ReplaceOrAddInt16(store, kNetworkTimeout, timeout);
    }
    fNetwork->WaitField()->SetText(NetworkTimeoutText(timeout).c_str());
}

// A field's commit (Enter) posts its message to this window behind what is queued already, so a
// close right after it would save before the commit is stored.
// A tab's fields exist once the tab has been shown.
void DLSettings::_StoreShownTexts() {
    if (fNetwork->PortField() != nullptr) {
        _StoreAddress();
        _StorePort();
        // A new user name moves the password in the keyring: only when it changed.
        if (FindOrAddString(fSettings.get(), kProxyUserKey, "") !=
            fNetwork->ProxyUserField()->Text())
            _StoreProxyUser();
    }
    if (fServer->HostField() != nullptr) {
        _StoreHost();
        _StorePath();
    }
}

void DLSettings::_StoreAddress() {
    ReplaceOrAddString(fSettings.get(), kProxyAddress, fNetwork->AddressField()->Text());
}

void DLSettings::_StorePort() {
    ReplaceOrAddString(fSettings.get(), kProxyPort, fNetwork->PortField()->Text());
}

// The keyring files the password under the user name, so a new name moves it.
void DLSettings::_StoreProxyUser() {
    ReplaceOrAddString(fSettings.get(), kProxyUserKey, fNetwork->ProxyUserField()->Text());
    be_app->PostMessage(kMsgProxyCredentialsChanged);
}

// The keyring may make the desktop ask the user, which no window thread waits for: the
// application files the password.
void DLSettings::_ProxyPasswordChanged() { be_app->PostMessage(kMsgProxyCredentialsChanged); }

// The time-out goes with the box, so a number typed but not committed yet is kept too.
void DLSettings::_StoreUseProxy() {
    ReplaceOrAddBool(fSettings.get(), kUseProxyKey,
                     fNetwork->UseProxyBox()->Value() == B_CONTROL_ON);
    _StoreTimeout();
}

// Anything but 1 to 3600 seconds in digits is refused: the field shows the stored time-out
// again and an alert says why, without holding up this window.
void DLSettings::_StoreTimeout() {
    if (const std::optional<int16> seconds = ParseNetworkTimeout(fNetwork->WaitField()->Text())) {
        ReplaceOrAddInt16(fSettings.get(), kNetworkTimeout, *seconds);
        return;
    }
    fNetwork->WaitField()->SetText(NetworkTimeoutText(_StoredTimeout()).c_str());
    auto* alert = new BAlert("", kNetworkTimeoutRefused, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                             B_WARNING_ALERT);
    alert->Go(nullptr);
}

int16 DLSettings::_StoredTimeout() const {
    int16 timeout = kDefaultNetworkTimeout;
    if (fSettings->FindInt16(kNetworkTimeout, &timeout) != B_OK || !IsNetworkTimeout(timeout))
        return kDefaultNetworkTimeout;
    return timeout;
}

// Adds each missing server key with its default and gives the values to the Server tab.
void DLSettings::_FillServer() {
    SettingsFile* store = fSettings.get();
    fHostText = FindOrAddString(store, kServerHostKey, kDefaultServerHost);
    const std::string path = FindOrAddString(store, kServerPathKey, kDefaultServerPath);
    const bool secure = FindOrAddBool(store, kServerSecureKey, false);
    fServer->SetServer(fHostText.c_str(), path.c_str(), secure);
}

// A keystroke waits for the commit; a whole address put in at once fills all three now. Each
// edit is judged by the text it left, which later edits may have changed since.
void DLSettings::_HostEdited(BMessage* message) {
    const char* edited = nullptr;
    if (message->FindString(BTextControl::kEditedTextField, &edited) != B_OK) return;
    const std::string text = edited;
    const bool pasted = InsertedBytes(fHostText, text) > 1;
    fHostText = text;
    if (pasted) _ApplyAddress(text);
}

void DLSettings::_StoreHost() {
    const std::string text = fServer->HostField()->Text();
    fHostText = text;
    if (!_ApplyAddress(text)) ReplaceOrAddString(fSettings.get(), kServerHostKey, text.c_str());
}

bool DLSettings::_ApplyAddress(const std::string& text) {
    ServerAddress address;
    if (!ParseServerAddress(text, &address)) return false;
    // An address without a path keeps the path there is.
    const std::string path =
        address.path.empty() ? std::string(fServer->PathField()->Text()) : address.path;
    fHostText = address.host;
    fServer->SetServer(address.host.c_str(), path.c_str(), address.secure);
    ReplaceOrAddString(fSettings.get(), kServerHostKey, address.host.c_str());
    ReplaceOrAddString(fSettings.get(), kServerPathKey, path.c_str());
    ReplaceOrAddBool(fSettings.get(), kServerSecureKey, address.secure);
    return true;
}

void DLSettings::_StorePath() {
    ReplaceOrAddString(fSettings.get(), kServerPathKey, fServer->PathField()->Text());
}

void DLSettings::_StoreSecure() {
    ReplaceOrAddBool(fSettings.get(), kServerSecureKey,
                     fServer->SecureBox()->Value() == B_CONTROL_ON);
}

void DLSettings::_FillNotices() {
    fNotices->SetCheckFriends(FindOrAddBool(fSettings.get(), kCheckFriendsKey, true));
}

void DLSettings::_StoreCheckFriends() {
    ReplaceOrAddBool(fSettings.get(), kCheckFriendsKey,
                     fNotices->CheckFriendsBox()->Value() == B_CONTROL_ON);
}
