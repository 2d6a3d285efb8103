#include "SecureContext.h"

#include <openssl/err.h>

#include <ctime>

#include "SecureContextData.h"

// Last: OpenSSL's functions by name, through the table loaded here at the first context.
#include "OpenSslCalls.h"

namespace {

// A verified connection's session, as the server hands it out (after the handshake, and in TLS
// 1.3 again with each ticket); the stream's app data is the key it is kept under.
int KeepNewSession(SSL* ssl, SSL_SESSION* session) {
    auto* data = static_cast<SecureContext::Data*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    auto* key = static_cast<const std::string*>(SSL_get_app_data(ssl));
    if (data == nullptr || key == nullptr || SSL_get_verify_result(ssl) != X509_V_OK) return 0;
    data->Keep(*key, session);
    return 1;
}

std::string LastLibraryError() {
    char text[256] = "";
    ERR_error_string_n(ERR_peek_last_error(), text, sizeof(text));
    ERR_clear_error();
    return text;
}

}  // namespace

SecureContext::Data::~Data() {
    // Without a context nothing of the library was ever used (it may not even be there).
    if (context == nullptr) return;
    for (Kept& kept : fSessions) SSL_SESSION_free(kept.session);
    SSL_CTX_free(context);
}

SSL_SESSION* SecureContext::Data::_Remove(const std::string& key) {
    for (auto it = fSessions.begin(); it != fSessions.end(); ++it) {
        if (it->key != key) continue;
        SSL_SESSION* session = it->session;
        fSessions.erase(it);
        return session;
    }
    return nullptr;
}

SSL_SESSION* SecureContext::Data::Take(const std::string& key) {
    SSL_SESSION* session = nullptr;
    {
        std::lock_guard lock(fLock);
        session = _Remove(key);
        if (session == nullptr) return nullptr;
        const long ends = SSL_SESSION_get_time(session) + SSL_SESSION_get_timeout(session);
        if (SSL_SESSION_is_resumable(session) && ends > long(time(nullptr))) {
            // Kept again as the newest, and a reference handed out.
            fSessions.push_back({key, session});
            SSL_SESSION_up_ref(session);
            return session;
        }
    }
    SSL_SESSION_free(session);
    return nullptr;
}

void SecureContext::Data::Keep(const std::string& key, SSL_SESSION* session) {
    SSL_SESSION* replaced = nullptr;
    {
        std::lock_guard lock(fLock);
        replaced = _Remove(key);
        if (replaced == nullptr && fSessions.size() >= kMaxSessions) {
            replaced = fSessions.front().session;
            fSessions.pop_front();
        }
        fSessions.push_back({key, session});
    }
    if (replaced != nullptr) SSL_SESSION_free(replaced);
}

void SecureContext::Data::Forget(const std::string& key) {
    SSL_SESSION* forgotten = nullptr;
    {
        std::lock_guard lock(fLock);
        forgotten = _Remove(key);
    }
    if (forgotten != nullptr) SSL_SESSION_free(forgotten);
}

SecureContext::SecureContext() : fData(std::make_unique<Data>()) {
    if (OpenSslLibrary::Get() == nullptr) {
        fData->error = "the TLS library libssl.so.3 could not be loaded";
        return;
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) {
        fData->error = LastLibraryError();
        return;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // The fastest key exchange first, whatever the system configuration prefers: a resumed
    // exchange costs a fifth of what it does with P-384 first.
    if (SSL_CTX_set1_groups_list(context, "X25519:P-256:P-384") != 1) {
        fData->error = LastLibraryError();
        SSL_CTX_free(context);
        return;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(context) != 1) {
        fData->error = LastLibraryError();
        SSL_CTX_free(context);
        return;
    }
    // A server that closes without the closing alert ends the reply like a plain connection's
    // close; the exchange's own framing tells whether the reply is whole.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Sessions are kept here, keyed by server, not in the library's own cache.
    SSL_CTX_set_session_cache_mode(context,
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, KeepNewSession);
    SSL_CTX_set_app_data(context, fData.get());
    fData->context = context;
}

SecureContext::~SecureContext() = default;

status_t SecureContext::InitCheck() const { return fData->context != nullptr ? B_OK : B_ERROR; }

const std::string& SecureContext::InitError() const { return fData->error; }
