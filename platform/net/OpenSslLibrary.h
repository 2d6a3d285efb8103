// The functions of OpenSSL that SecureContext and SecureStream call. They are loaded with dlopen
// by the first SecureContext (the first secure exchange), so that a process that never speaks TLS
// never maps libssl and libcrypto; the program links only their headers. The library stays
// loaded to the end of the process: sessions and contexts may outlive any owner that could tell.
//
// Get may be called from any thread, also by several at once; each function it gives may be
// called from any thread, as OpenSSL's own. The two files that call OpenSSL include
// OpenSslCalls.h, which sends each call by its usual name through the loaded table.
#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

class OpenSslLibrary {
public:
    // The loaded functions, or nullptr when the library or one of them is missing (which then
    // stays so). The first call loads the library; calls that overlap it wait until it is done.
    static const OpenSslLibrary* Get();
    // The loaded functions, for code that runs only once a SecureContext was set up.
    static const OpenSslLibrary& Loaded();

    decltype(&::BIO_clear_flags) BIO_clear_flags = nullptr;
    decltype(&::BIO_get_data) BIO_get_data = nullptr;
    decltype(&::BIO_get_new_index) BIO_get_new_index = nullptr;
    decltype(&::BIO_meth_new) BIO_meth_new = nullptr;
    decltype(&::BIO_meth_set_create) BIO_meth_set_create = nullptr;
    decltype(&::BIO_meth_set_ctrl) BIO_meth_set_ctrl = nullptr;
    decltype(&::BIO_meth_set_read) BIO_meth_set_read = nullptr;
    decltype(&::BIO_meth_set_write) BIO_meth_set_write = nullptr;
    decltype(&::BIO_new) BIO_new = nullptr;
    decltype(&::BIO_set_data) BIO_set_data = nullptr;
    decltype(&::BIO_set_flags) BIO_set_flags = nullptr;
    decltype(&::BIO_set_init) BIO_set_init = nullptr;
    decltype(&::ERR_clear_error) ERR_clear_error = nullptr;
    decltype(&::ERR_error_string_n) ERR_error_string_n = nullptr;
    decltype(&::ERR_peek_last_error) ERR_peek_last_error = nullptr;
    decltype(&::ERR_reason_error_string) ERR_reason_error_string = nullptr;
    decltype(&::SSL_CTX_ctrl) SSL_CTX_ctrl = nullptr;
    decltype(&::SSL_CTX_free) SSL_CTX_free = nullptr;
    decltype(&::SSL_CTX_get_ex_data) SSL_CTX_get_ex_data = nullptr;
    decltype(&::SSL_CTX_new) SSL_CTX_new = nullptr;
    decltype(&::SSL_CTX_sess_set_new_cb) SSL_CTX_sess_set_new_cb = nullptr;
    decltype(&::SSL_CTX_set_default_verify_paths) SSL_CTX_set_default_verify_paths = nullptr;
    decltype(&::SSL_CTX_set_ex_data) SSL_CTX_set_ex_data = nullptr;
    decltype(&::SSL_CTX_set_options) SSL_CTX_set_options = nullptr;
    decltype(&::SSL_CTX_set_verify) SSL_CTX_set_verify = nullptr;
    decltype(&::SSL_SESSION_free) SSL_SESSION_free = nullptr;
    decltype(&::SSL_SESSION_get_time) SSL_SESSION_get_time = nullptr;
    decltype(&::SSL_SESSION_get_timeout) SSL_SESSION_get_timeout = nullptr;
    decltype(&::SSL_SESSION_is_resumable) SSL_SESSION_is_resumable = nullptr;
    decltype(&::SSL_SESSION_up_ref) SSL_SESSION_up_ref = nullptr;
    decltype(&::SSL_connect) SSL_connect = nullptr;
    decltype(&::SSL_ctrl) SSL_ctrl = nullptr;
    decltype(&::SSL_free) SSL_free = nullptr;
    decltype(&::SSL_get0_param) SSL_get0_param = nullptr;
    decltype(&::SSL_get_SSL_CTX) SSL_get_SSL_CTX = nullptr;
    decltype(&::SSL_get_error) SSL_get_error = nullptr;
    decltype(&::SSL_get_ex_data) SSL_get_ex_data = nullptr;
    decltype(&::SSL_get_verify_result) SSL_get_verify_result = nullptr;
    decltype(&::SSL_new) SSL_new = nullptr;
    decltype(&::SSL_read_ex) SSL_read_ex = nullptr;
    decltype(&::SSL_session_reused) SSL_session_reused = nullptr;
    decltype(&::SSL_set1_host) SSL_set1_host = nullptr;
    decltype(&::SSL_set_bio) SSL_set_bio = nullptr;
    decltype(&::SSL_set_ex_data) SSL_set_ex_data = nullptr;
    decltype(&::SSL_set_hostflags) SSL_set_hostflags = nullptr;
    decltype(&::SSL_set_session) SSL_set_session = nullptr;
    decltype(&::SSL_shutdown) SSL_shutdown = nullptr;
    decltype(&::SSL_write_ex) SSL_write_ex = nullptr;
    decltype(&::TLS_client_method) TLS_client_method = nullptr;
    decltype(&::X509_VERIFY_PARAM_set1_ip_asc) X509_VERIFY_PARAM_set1_ip_asc = nullptr;
    decltype(&::X509_verify_cert_error_string) X509_verify_cert_error_string = nullptr;

private:
    OpenSslLibrary() = default;

    bool _Load();
};
