#include "ProtocolHost.h"

#include "BNetEndpoint.h"

ProtocolHost::~ProtocolHost() = default;

std::unique_ptr<BNetStream> ProtocolHost::CreateStream() {
    return std::make_unique<BNetEndpoint>(SOCK_STREAM);
}

std::shared_ptr<const NetCancel> ProtocolHost::ExchangeCancel() { return nullptr; }
