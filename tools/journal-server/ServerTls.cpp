/*
 * Carries a connection's bytes through OpenSSL or straight over the socket, behind the same calls.
 * Load prepares the context, each ServerChannel makes its own SSL object from it, and a null fSsl
 * sends the data through plain recv and send. On a TLS channel Accept comes first and EndWrite
 * last. A failed TLS call in Accept, Receive or Send sets fBroken, which stops further TLS traffic
 * on that channel.
 */
#include "ServerTls.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

namespace {

std::string LibraryError() {
    char text[256] = "";
    ERR_error_string_n(ERR_get_error(), text, sizeof(text));
    ERR_clear_error();
    return text;
}

}  // namespace

ServerTls::~ServerTls() { SSL_CTX_free(fContext); }

status_t ServerTls::Load(const std::string& certificateFile, const std::string& keyFile,
                         bool resumption, std::string* error) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // A null context may come here too, since SSL_CTX_free ignores null. fContext is untouched, so
    // a failed Load leaves the earlier context in use.
    auto fail = [&](const std::string& what) {
        if (error != nullptr) *error = what + ": " + LibraryError();
        SSL_CTX_free(context);
        return B_ERROR;
    };
    if (context == nullptr) return fail("no TLS context");
    if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1)
        return fail("cannot load the certificate " + certificateFile);
    if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return fail("cannot load the key " + keyFile);
    if (SSL_CTX_check_private_key(context) != 1)
        return fail("the key does not belong to the certificate");
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    static const unsigned char kSessionContext[] = "dayleaf-test-server";
    // A session resumes only under the id context it was made in. The length drops the closing
    // zero: 19 bytes, within OpenSSL's limit of 32.
    SSL_CTX_set_session_id_context(context, kSessionContext, sizeof(kSessionContext) - 1);
    if (!resumption) {
        // Under TLS 1.3 the option alone still sends tickets that point at cached sessions, so
        // their number is set to 0 too. The cache setting stops resumption by session id in TLS
        // 1.2.
        SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
        SSL_CTX_set_num_tickets(context, 0);
        SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    }
    SSL_CTX_free(fContext);
    fContext = context;
    return B_OK;
}

ServerChannel::ServerChannel(int socket, const ServerTls* tls) : fSocket(socket) {
    if (tls != nullptr && tls->Context() != nullptr) {
        fSsl = SSL_new(tls->Context());
        if (fSsl != nullptr) SSL_set_fd(fSsl, socket);
        // Handshake messages and tickets leave as separate small records, as real servers
        // send them: without waiting for one another's acknowledgement.
        int noDelay = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    }
}

// The socket stays open: SSL_set_fd does not pass on its ownership, so closing it is left to the
// caller.
ServerChannel::~ServerChannel() { SSL_free(fSsl); }

bool ServerChannel::Accept(ServerTls::Handshake* handshake) {
    *handshake = {};
    if (fSsl == nullptr) return true;
    ERR_clear_error();
    if (SSL_accept(fSsl) != 1) {
        ERR_clear_error();
        fBroken = true;
        return false;
    }
    handshake->completed = true;
    handshake->resumed = SSL_session_reused(fSsl) == 1;
    const char* name = SSL_get_servername(fSsl, TLSEXT_NAMETYPE_host_name);
    handshake->serverName = name != nullptr ? name : "";
    // The key-exchange groups the client offered, in its order of preference.
    const int count = SSL_get1_groups(fSsl, nullptr);
    if (count > 0) {
        std::vector<int> groups(static_cast<size_t>(count));
        SSL_get1_groups(fSsl, groups.data());
        for (int group : groups) {
            const char* groupName = SSL_group_to_name(fSsl, group);
            handshake->offeredGroups.push_back(groupName != nullptr ? groupName : "?");
        }
    }
    return true;
}

// Reading a 16384-byte record with a 4096-byte buffer leaves 12288 bytes here while the socket
// itself may look idle.
bool ServerChannel::HasPending() const { return fSsl != nullptr && SSL_pending(fSsl) > 0; }

ssize_t ServerChannel::Receive(char* buffer, size_t size) {
    if (fSsl == nullptr) {
        ssize_t count;
        while ((count = recv(fSocket, buffer, size, 0)) < 0 && errno == EINTR) {
        }
        return count;
    }
    if (fBroken) return -1;
    size_t count = 0;
    ERR_clear_error();
    if (SSL_read_ex(fSsl, buffer, size, &count) == 1) return ssize_t(count);
    // SSL_get_error also looks at the thread's error queue, hence the clearing before the read.
    // Only the peer's closing alert counts as the end; a connection cut without one is an error.
    const int error = SSL_get_error(fSsl, 0);
    ERR_clear_error();
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    fBroken = true;
    return -1;
}

bool ServerChannel::Send(const char* data, size_t size) {
    while (size > 0) {
        if (fSsl == nullptr) {
            // MSG_NOSIGNAL makes a vanished peer a failed call instead of a SIGPIPE. If 3000 of
            // 5000 bytes go out, the loop sends the other 2000.
            ssize_t sent = send(fSocket, data, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            data += sent;
            size -= size_t(sent);
            continue;
        }
        if (fBroken) return false;
        size_t sent = 0;
        ERR_clear_error();
        if (SSL_write_ex(fSsl, data, size, &sent) != 1) {
            ERR_clear_error();
            fBroken = true;
            return false;
        }
        data += sent;
        size -= sent;
    }
    return true;
}

void ServerChannel::EndWrite() {
    if (fSsl != nullptr && !fBroken) {
        ERR_clear_error();
        // Sends the alert without waiting for the peer's. OpenSSL does not allow this call after a
        // fatal error, hence the fBroken test.
        SSL_shutdown(fSsl);
        ERR_clear_error();
    }
    shutdown(fSocket, SHUT_WR);
}
