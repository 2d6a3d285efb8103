// The host of exchanges that run in the background, which nobody waits for: everything as the
// host it wraps gives it, but a failure is kept for the caller instead of shown in an alert, and
// a cancel of its own ends its exchanges, so they can be stopped without stopping the others.
// The wrapped host's cancel is not watched: whoever fires that one fires this one too.
//
// Threads: exchanges on any thread; the failure kept is the last one of any of them.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ProtocolHost.h"

class QuietHost : public ProtocolHost {
public:
    explicit QuietHost(std::shared_ptr<ProtocolHost> host);
    ~QuietHost() override;

    Credentials GetCredentials() override;
    bool UseProxy() override;
    Server GetServer() override;
    NetworkFields GetNetworkFields() override;
    // Keeps the text in place of an alert.
    void ShowNetworkAlert(const char* windowName, const char* text, const char* button) override;
    std::unique_ptr<BNetEndpoint> CreateEndpoint() override;
    std::shared_ptr<const NetCancel> ExchangeCancel() override;

    // The text of the last failure's alert, and none after it until the next failure.
    std::string TakeFailure();
    // Ends this host's exchanges in flight and every later one at once; any thread.
    void Cancel();

private:
    const std::shared_ptr<ProtocolHost> fHost;
    const std::shared_ptr<NetCancel> fCancel;
    std::mutex fLock;
    std::string fFailure;
};
