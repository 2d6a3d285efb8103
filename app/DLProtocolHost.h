// The application's side of every exchange: the log-on's credentials, the network settings of
// the Settings window and its store, and the network alert. Exchanges run on the application's
// thread and on worker threads, several at once, so the credentials are guarded by a mutex and
// the settings are read with the Settings window locked.
#pragma once

#include <mutex>
#include <string>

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

    Credentials GetCredentials() override;
    bool UseProxy() override;
    Server GetServer() override;
    NetworkFields GetNetworkFields() override;
    // A modal stop alert that blocks the calling thread only.
    void ShowNetworkAlert(const char* windowName, const char* text, const char* button) override;

private:
    std::mutex fLock;
    Credentials fCredentials;
    DLSettings* fSettings = nullptr;
};
