// The Settings window: it creates, loads and owns the program's one settings store, and edits
// the network settings on its "Network" tab, the journal server's on its "Server" tab and
// the friends' notices on its "Notices" tab. Each
// committed change goes into the store at once; nothing is written to disk here but on a first
// run and when the window is closed (the application saves the store too). A settings file that
// cannot be read at start-up is never written over (SettingsStartup).
//
// Threads: the constructor runs in the application thread before the window's own thread
// starts. MessageReceived runs in the window thread with the window locked. Any other thread
// that reads or changes the store, or reads the network fields, holds the window's lock
// (BAutolock lock(settingsWindow)), so the store is never used by two threads at once.
#pragma once

#include <memory>
#include <string>

#include "BWindow.h"
#include "SettingsKeys.h"
#include "SettingsStartup.h"

class BTabView;
class BView;
class DLSettingsViewNetwork;
class DLSettingsViewNotices;
class DLSettingsViewServer;
class DLSettingsViewSpelling;
class SettingsFile;
class SpellChecker;

class DLSettings : public BWindow {
public:
    DLSettings();
    ~DLSettings() override;

    void MessageReceived(BMessage* message) override;
    // Hides the window, saves the store (a failure goes to the application as
    // kMsgSettingsNotSaved) and answers false: the application's quit sequence quits it.
    bool QuitRequested() override;

    // The keys the exchanges read too: the "use proxy" box and the three server settings, with
    // the server's defaults (SettingsKeys).
    static constexpr const char* kUseProxyKey = SettingsKeys::kUseProxy;
    static constexpr const char* kServerHostKey = SettingsKeys::kServerHost;
    static constexpr const char* kServerPathKey = SettingsKeys::kServerPath;
    static constexpr const char* kServerSecureKey = SettingsKeys::kServerSecure;
    static constexpr const char* kDefaultServerHost = SettingsKeys::kDefaultServerHost;
    static constexpr const char* kDefaultServerPath = SettingsKeys::kDefaultServerPath;
    // Whether the friends' new entries are asked for and told (the Notices tab); on unless set.
    static constexpr char kCheckFriendsKey[] = "check_friends";
    // The proxy's user name; its password is kept in the keyring only.
    static constexpr const char* kProxyUserKey = SettingsKeys::kProxyUser;

    // The settings store; used with the window locked outside its own thread.
    SettingsFile* Settings() const { return fSettings.get(); }
    // What became of the settings file when the store was loaded.
    const SettingsStartup& Startup() const { return fStartup; }
    // Writes the store to its file, unless the file was left alone at start-up (B_NOT_ALLOWED).
    // Called with the window locked.
    status_t SaveSettings();
    DLSettingsViewNetwork* NetworkView() const { return fNetwork; }
    // The time-out an exchange uses: the "Wait " field's text while it holds one the field
    // takes, committed or not, else the stored one. Called with the window locked.
    std::string WaitText() const;
    DLSettingsViewServer* ServerView() const { return fServer; }
    DLSettingsViewNotices* NoticesView() const { return fNotices; }

    // Adds the "Spelling" tab, which keeps checker to its settings from now on. Called once,
    // with the window locked.
    void AddSpellingTab(std::shared_ptr<SpellChecker> checker);
    // Null until AddSpellingTab.
    DLSettingsViewSpelling* SpellingView() const { return fSpelling; }

private:
    void _FillControls();
    // Stores what the text fields show, for a commit still queued behind the close.
    void _StoreShownTexts();
    void _StoreAddress();
    void _StorePort();
    void _StoreUseProxy();
    void _StoreTimeout();
    void _StoreProxyUser();
    void _ProxyPasswordChanged();
    int16 _StoredTimeout() const;
    void _FillServer();
    void _HostEdited(BMessage* message);
    void _StoreHost();
    void _StorePath();
    void _StoreSecure();
    // When text is a whole address, shows and stores its three parts; false otherwise.
    bool _ApplyAddress(const std::string& text);
    void _FillNotices();
    void _StoreCheckFriends();

    BView* fBackground;
    BTabView* fTabView;
    DLSettingsViewNetwork* fNetwork;
    DLSettingsViewServer* fServer;
    DLSettingsViewNotices* fNotices;
    DLSettingsViewSpelling* fSpelling = nullptr;
    // The Host field's text after the last edit handled, to tell a paste from a keystroke.
    std::string fHostText;
    std::unique_ptr<SettingsFile> fSettings;
    SettingsStartup fStartup;
};
