// A ProtocolHost for tests: settings and fields as the test sets them, alerts recorded instead of
// shown. The test thread sets it up; exchanges on other threads only read it and add alerts.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BNetEndpoint.h"
#include "ProtocolHost.h"

// The header lines every request carries after its type, and the blank line before the body.
constexpr char kRequestTail[] = "User-Agent: Quillbeam/1.61 (Linux)\r\nConnection: close\r\n\r\n";

class RecordingHost : public ProtocolHost {
public:
    struct Alert {
        std::string windowName;
        std::string text;
        std::string button;
    };

    std::string user = "demo";
    std::string password = "demo";
    bool useProxy = false;
    std::string serverHost = "www.dayleaf.com";
    std::string serverPath = "/cgi-bin/log.cgi";
    bool serverSecure = false;
    NetworkFields fields{"", "", "10"};
    ProxyCredentials proxyCredentials;
    // Makes the transport fail to be created, as when no socket can be had.
    bool failStream = false;
    // The cancel the exchanges watch, as the application's quit fires it.
    std::shared_ptr<NetCancel> cancel;

    Credentials GetCredentials() override { return {user, password}; }
    bool UseProxy() override { return useProxy; }
    Server GetServer() override { return {serverHost, serverPath, serverSecure}; }
    NetworkFields GetNetworkFields() override { return fields; }
    ProxyCredentials GetProxyCredentials() override { return proxyCredentials; }
    void ShowNetworkAlert(const char* windowName, const char* text, const char* button) override {
        std::lock_guard lock(fLock);
        fAlerts.push_back({windowName, text, button});
    }
    std::unique_ptr<BNetEndpoint> CreateEndpoint() override {
        // An impossible socket type makes socket() itself fail.
        return failStream ? std::make_unique<BNetEndpoint>(-1) : ProtocolHost::CreateEndpoint();
    }

    std::shared_ptr<const NetCancel> ExchangeCancel() override { return cancel; }

    std::vector<Alert> Alerts() const {
        std::lock_guard lock(fLock);
        return fAlerts;
    }

private:
    mutable std::mutex fLock;
    std::vector<Alert> fAlerts;
};
