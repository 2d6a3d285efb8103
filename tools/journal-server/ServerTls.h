// The test server's side of TLS: a server context made from a certificate and key file, and the
// channel one connection talks through, encrypted or plain. A channel belongs to the thread of
// its connection; the context is shared by all of them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "SupportDefs.h"

struct ssl_ctx_st;
struct ssl_st;

class ServerTls {
public:
    // What a connection's handshake came to.
    struct Handshake {
        bool completed = false;
        bool resumed = false;    // it resumed an earlier session
        std::string serverName;  // the name the client asked for (SNI); empty without one
        // The key-exchange groups the client offered, first choice first ("x25519", "secp256r1").
        std::vector<std::string> offeredGroups;
    };

    ServerTls() = default;
    ~ServerTls();
    ServerTls(const ServerTls&) = delete;
    ServerTls& operator=(const ServerTls&) = delete;

    // Loads the PEM files. With resumption off, the server hands out no tickets and keeps no
    // sessions, so every handshake is a full one. Returns B_OK, or B_ERROR with error.
    status_t Load(const std::string& certificateFile, const std::string& keyFile, bool resumption,
                  std::string* error);

    ssl_ctx_st* Context() const { return fContext; }

private:
    ssl_ctx_st* fContext = nullptr;
};

// One connection's bytes, through TLS when a context is given.
class ServerChannel {
public:
    ServerChannel(int socket, const ServerTls* tls);
    ~ServerChannel();
    ServerChannel(const ServerChannel&) = delete;
    ServerChannel& operator=(const ServerChannel&) = delete;

    // The server's handshake; immediately done on a plain channel.
    bool Accept(ServerTls::Handshake* handshake);
    bool IsSecure() const { return fSsl != nullptr; }
    // Decrypted bytes that wait inside the channel, so that no wait on the socket is needed.
    bool HasPending() const;
    // What recv gives: the count, 0 at the end, negative on an error.
    ssize_t Receive(char* buffer, size_t size);
    bool Send(const char* data, size_t size);
    // Ends the server's direction: the closing alert, then the socket's write side.
    void EndWrite();

private:
    int fSocket;
    ssl_st* fSsl = nullptr;
    bool fBroken = false;
};
