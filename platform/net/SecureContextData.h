// The inside of a SecureContext, shared with SecureStream only: the TLS library's client context
// and the kept sessions, one per server name and port, under a lock of their own.
#pragma once

#include <openssl/ssl.h>

#include <list>
#include <mutex>
#include <string>

#include "SecureContext.h"

struct SecureContext::Data {
    ~Data();

    // A new reference to the session kept for key, or null when there is none that is still
    // resumable; the caller releases it.
    SSL_SESSION* Take(const std::string& key);
    // Keeps session (whose reference passes here) for key, in place of any earlier one.
    void Keep(const std::string& key, SSL_SESSION* session);
    void Forget(const std::string& key);

    SSL_CTX* context = nullptr;
    std::string error;

private:
    struct Kept {
        std::string key;
        SSL_SESSION* session;
    };
    // Takes key's session out of the list, whose reference passes to the caller; null when
    // none is kept. The caller holds fLock.
    SSL_SESSION* _Remove(const std::string& key);

    std::mutex fLock;
    std::list<Kept> fSessions;  // the oldest first
};
