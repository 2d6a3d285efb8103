// What the secure streams of a program share: the TLS client settings and the sessions of
// earlier connections. Streams speak TLS 1.2 or later and accept a server only with a
// certificate that the system's trust store vouches for (OpenSSL's default verify paths, so
// SSL_CERT_FILE and SSL_CERT_DIR apply, read when the context is made) and that names the server.
// A verified connection's session is kept per server name and port, so the next connection to the
// same server resumes it instead of a full handshake. Thread-safe: streams on several threads use
// one context at once. The TLS library stays inside platform/net.
#pragma once

#include <memory>
#include <string>

#include "SupportDefs.h"

class SecureContext {
public:
    // At most this many servers have a session kept; a new one then replaces the oldest.
    static constexpr size_t kMaxSessions = 32;

    SecureContext();
    ~SecureContext();
    SecureContext(const SecureContext&) = delete;
    SecureContext& operator=(const SecureContext&) = delete;

    // B_OK, or B_ERROR when the TLS library could not be set up; InitError says why.
    status_t InitCheck() const;
    const std::string& InitError() const;

    // The inside, known only within platform/net (SecureContextData.h).
    struct Data;

private:
    friend class SecureStream;
    std::unique_ptr<Data> fData;
};
