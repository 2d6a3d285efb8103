// The exchange's host for a program without windows: the server and proxy of a settings store,
// read once, the credentials it is given, the proxy's user name and the password the program filed
// for it in the keyring, and every network alert written to standard error as one line, where the
// program's caller reads it. One thread.
#pragma once

#include <optional>
#include <string>

#include "BMessage.h"
#include "ProtocolHost.h"

class SettingsHost : public ProtocolHost {
public:
    SettingsHost(const BMessage& settings, const Credentials& credentials);

    Credentials GetCredentials() override { return fCredentials; }
    bool UseProxy() override { return fUseProxy; }
    Server GetServer() override { return fServer; }
    NetworkFields GetNetworkFields() override { return fFields; }
    // Asks the keyring at the first exchange through the proxy only, so a run without the proxy
    // never waits for it.
    ProxyCredentials GetProxyCredentials() override;
    void ShowNetworkAlert(const char* windowName, const char* text, const char* button) override;

    // Whether an alert was written: the exchange failed on the network.
    bool Alerted() const { return fAlerted; }

private:
    Credentials fCredentials;
    bool fUseProxy = false;
    Server fServer;
    NetworkFields fFields;
    std::string fProxyUser;
    std::optional<ProxyCredentials> fProxyCredentials;
    bool fAlerted = false;
};
