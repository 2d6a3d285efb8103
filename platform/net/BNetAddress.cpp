#include "BNetAddress.h"

#include <netdb.h>
#include <string.h>
#include <strings.h>

#include <cerrno>
#include <memory>

namespace {

// A name in the ".invalid" domain (with or without the root dot) must get an immediate negative
// answer from resolver libraries, so it never produces a query on the network.
bool IsReservedInvalidName(const std::string& host) {
    std::string name = host;
    if (!name.empty() && name.back() == '.') name.pop_back();
    static constexpr char kSuffix[] = "invalid";
    constexpr size_t suffixLength = sizeof(kSuffix) - 1;
    if (name.size() < suffixLength) return false;
    if (strcasecmp(name.c_str() + name.size() - suffixLength, kSuffix) != 0) return false;
    return name.size() == suffixLength || name[name.size() - suffixLength - 1] == '.';
}

}  // namespace

BNetAddress::BNetAddress() = default;

BNetAddress::BNetAddress(const char* host, uint16 port) { SetTo(host, port); }

status_t BNetAddress::SetTo(const char* host, uint16 port) {
    fEntries.clear();
    fHost = host != nullptr ? host : "";
    fPort = port;
    fError.clear();
    if (fHost.empty()) {
        fError = "no host name given";
        return fStatus = B_BAD_VALUE;
    }
    if (IsReservedInvalidName(fHost)) {
        fError = gai_strerror(EAI_NONAME);
        return fStatus = B_NAME_NOT_FOUND;
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(fHost.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0 || found == nullptr) {
        const char* words = resolved == EAI_SYSTEM ? strerrordesc_np(errno) : nullptr;
        fError = words != nullptr ? words : gai_strerror(resolved != 0 ? resolved : EAI_NONAME);
        return fStatus = B_NAME_NOT_FOUND;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
    for (const addrinfo* info = found; info != nullptr; info = info->ai_next) {
        if (info->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Entry entry{};
        memcpy(&entry.address, info->ai_addr, info->ai_addrlen);
        entry.length = info->ai_addrlen;
        entry.family = info->ai_family;
        fEntries.push_back(entry);
    }
    if (fEntries.empty()) {
        fError = gai_strerror(EAI_NONAME);
        return fStatus = B_NAME_NOT_FOUND;
    }
    return fStatus = B_OK;
}

status_t BNetAddress::InitCheck() const { return fStatus; }

status_t BNetAddress::GetAddr(char* host, size_t size, uint16* port) const {
    if (fStatus != B_OK) return fStatus;
    if (host != nullptr) {
        if (size <= fHost.size()) return B_BAD_VALUE;
        memcpy(host, fHost.c_str(), fHost.size() + 1);
    }
    if (port != nullptr) *port = fPort;
    return B_OK;
}
