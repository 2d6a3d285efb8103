/*
 * Supplies the defaults that a host may override, and makes the shared secure context once, even
 * when several threads ask first together.
 */
#include "ProtocolHost.h"

#include "SecureContext.h"

ProtocolHost::ProtocolHost() = default;

// Defined here because destroying fSecure needs the complete SecureContext.
ProtocolHost::~ProtocolHost() = default;

std::unique_ptr<BNetEndpoint> ProtocolHost::CreateEndpoint() {
    return std::make_unique<BNetEndpoint>(SOCK_STREAM);
}

std::shared_ptr<const NetCancel> ProtocolHost::ExchangeCancel() { return nullptr; }

ProtocolHost::ProxyCredentials ProtocolHost::GetProxyCredentials() { return {}; }

SecureContext* ProtocolHost::SecureConnections() {
    std::call_once(fSecureMade, [this] { fSecure = std::make_unique<SecureContext>(); });
    return fSecure.get();
}
