#include "QuietHost.h"

#include <utility>

#include "NetCancel.h"

QuietHost::QuietHost(std::shared_ptr<ProtocolHost> host)
    : fHost(std::move(host)), fCancel(std::make_shared<NetCancel>()) {}

QuietHost::~QuietHost() = default;

ProtocolHost::Credentials QuietHost::GetCredentials() { return fHost->GetCredentials(); }

bool QuietHost::UseProxy() { return fHost->UseProxy(); }

ProtocolHost::Server QuietHost::GetServer() { return fHost->GetServer(); }

ProtocolHost::NetworkFields QuietHost::GetNetworkFields() { return fHost->GetNetworkFields(); }

void QuietHost::ShowNetworkAlert(const char*, const char* text, const char*) {
    std::lock_guard lock(fLock);
    fFailure = text;
}

std::unique_ptr<BNetEndpoint> QuietHost::CreateEndpoint() { return fHost->CreateEndpoint(); }

std::shared_ptr<const NetCancel> QuietHost::ExchangeCancel() { return fCancel; }

std::string QuietHost::TakeFailure() {
    std::lock_guard lock(fLock);
    return std::exchange(fFailure, std::string());
}

void QuietHost::Cancel() { fCancel->Cancel(); }
