// The application's side of every exchange: the log-on's credentials, the network settings of
// the Settings window and its store, the network alert, and the cancel that the quit fires.
// Exchanges run on the application's thread and on worker threads, several at once, so the
// credentials and the window's messenger are guarded by a mutex, and the settings are read with
// the Settings window locked after that mutex is released: a thread that holds the window and
// wants the mutex never waits for one that holds the mutex and wants the window. The window is
// reached through its messenger, as a worker may still ask after the quit sequence deleted it.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "BMessenger.h"
#include "OS.h"
#include "ProtocolHost.h"

class DLSettings;

class DLProtocolHost : public ProtocolHost {
public:
    DLProtocolHost();
    ~DLProtocolHost() override;

    // The Settings window, once it exists; none before start-up and after the quit sequence,
    // when the settings read as their defaults and the fields as empty.
    void SetSettingsWindow(DLSettings* settings);
    // Replaces both together, as a log-on takes them from the login window.
    void SetCredentials(const std::string& user, const std::string& password);
    // The cancel that ends every exchange in flight and every later one at once, without
    // alerts; it is fired from any thread (the quit request), and shared so that it outlives
    // this object for whoever holds it.
    std::shared_ptr<NetCancel> Cancel() const { return fCancel; }

    // The log-on's own cancel: from Arm to Disarm, exchanges on the thread that armed it watch a
    // fresh cancel, which CancelLogOn fires from any thread and the quit's cancel fires too;
    // every other exchange, and every later one, is left alone.
    void ArmLogOnCancel();
    void DisarmLogOnCancel();
    void CancelLogOn();
    // Fires the quit's cancel and the log-on's; from any thread.
    void CancelAll();

    Credentials GetCredentials() override;
    bool UseProxy() override;
    Server GetServer() override;
    NetworkFields GetNetworkFields() override;
    ProxyCredentials GetProxyCredentials() override;
    // A modal stop alert that blocks the calling thread only.
    void ShowNetworkAlert(const char* windowName, const char* text, const char* button) override;
    std::shared_ptr<const NetCancel> ExchangeCancel() override;
    // The setting "check_friends", read with the Settings window locked; off without the
    // window, as after the quit sequence.
    bool CheckFriends();

private:
    BMessenger _SettingsWindow();

    std::mutex fLock;
    Credentials fCredentials;
    BMessenger fSettings;
    const std::shared_ptr<NetCancel> fCancel;
    std::shared_ptr<NetCancel> fLogOnCancel;  // guarded by fLock
    thread_id fLogOnThread = -1;              // guarded by fLock
};
