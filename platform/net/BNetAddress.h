// A network address of a host and a port, resolved when it is set. Names under the reserved
// ".invalid" top-level domain never resolve and are refused at once, without asking a resolver.
// A lookup given a NetCancel ends when the cancel fires, however long the resolver would wait.
// Plain value; each thread uses its own.
#pragma once

#include <sys/socket.h>

#include <string>
#include <vector>

#include "SupportDefs.h"

class NetCancel;

class BNetAddress {
public:
    BNetAddress();
    BNetAddress(const char* host, uint16 port);

    // Resolves host (a name or a numeric IPv4 or IPv6 address) with getaddrinfo. Returns B_OK,
    // B_BAD_VALUE for a null or empty host, or B_NAME_NOT_FOUND when the name does not resolve;
    // the address then stays unresolved and connecting to it fails.
    status_t SetTo(const char* host, uint16 port);
    // The same, and B_CANCELED as soon as cancel fires (at once when it had before the call). A
    // name is then looked up on a helper thread ("host lookup") that owns its inputs and result,
    // so the caller can leave while the resolver still waits for an answer; the thread frees
    // them when the resolver returns. A numeric address is read on the calling thread, as
    // without a cancel. A null cancel makes this SetTo(host, port).
    status_t SetTo(const char* host, uint16 port, const NetCancel* cancel);
    status_t InitCheck() const;
    // Why the host did not resolve, in the resolver's words ("Name or service not known"); ""
    // once it did.
    const char* ErrorStr() const { return fError.c_str(); }

    // The host as given and the port; host is copied into a buffer of size bytes.
    status_t GetAddr(char* host, size_t size, uint16* port) const;

    // One resolved socket address.
    struct Entry {
        sockaddr_storage address;
        socklen_t length;
        int family;
    };
    // Every resolved address, in the resolver's order of preference; empty when unresolved.
    const std::vector<Entry>& Entries() const { return fEntries; }

private:
    // Keeps what getaddrinfo found (its code, errno for EAI_SYSTEM, its list), or notes why it
    // found nothing.
    status_t _Keep(int code, int systemError, const struct addrinfo* found);

    std::string fHost;
    uint16 fPort = 0;
    status_t fStatus = B_NO_INIT;
    std::string fError = "no address set";
    std::vector<Entry> fEntries;
};
