// The Settings window: it creates, loads and owns the program's one settings store, and edits
// the network settings on its single "Network" tab. Each committed change goes into the store at
// once; nothing is written to disk here (the application saves the store).
//
// Threads: the constructor runs in the application thread before the window's own thread
// starts. MessageReceived runs in the window thread with the window locked. Any other thread
// that reads or changes the store, or reads the network fields, holds the window's lock
// (BAutolock lock(settingsWindow)), so the store is never used by two threads at once.
#pragma once

#include <memory>

#include "BWindow.h"

class BTabView;
class BView;
class DLSettingsViewNetwork;
class SettingsFile;

class DLSettings : public BWindow {
public:
    DLSettings();
    ~DLSettings() override;

    void MessageReceived(BMessage* message) override;
    // Hides the window and answers false: the application's quit sequence quits it.
    bool QuitRequested() override;

    // The key of the "use proxy" box, which the exchanges read too.
    static constexpr char kUseProxyKey[] = "use_proxy";

    // The settings store; used with the window locked outside its own thread.
    SettingsFile* Settings() const { return fSettings.get(); }
    DLSettingsViewNetwork* NetworkView() const { return fNetwork; }

private:
    void _FillControls();
    void _StoreAddress();
    void _StorePort();
    void _StoreUseProxy();
    void _StoreTimeout();

    BView* fBackground;
    BTabView* fTabView;
    DLSettingsViewNetwork* fNetwork;
    std::unique_ptr<SettingsFile> fSettings;
};
