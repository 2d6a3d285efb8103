// Included by the files that call OpenSSL, after every other include: each function of
// OpenSslLibrary is called by its usual name (and through the library's own macros, which
// expand to those names) but reaches the loaded table. Nothing but those calls may follow it.
#pragma once

#include "OpenSslLibrary.h"

// Object-like macros turn each use of a listed name into a member access on the table that
// OpenSslLibrary::Loaded returns, so the calling code reads like ordinary OpenSSL code while no
// reference to libssl is left for the linker. The name after the dot is not expanded again,
// because the preprocessor never re-expands a macro inside its own expansion. Every call passes
// through Loaded, so the table must have been loaded successfully beforehand. A newly used
// function needs a line here, a member in OpenSslLibrary and a Resolve in _Load.
#define BIO_clear_flags OpenSslLibrary::Loaded().BIO_clear_flags
#define BIO_get_data OpenSslLibrary::Loaded().BIO_get_data
#define BIO_get_new_index OpenSslLibrary::Loaded().BIO_get_new_index
#define BIO_meth_new OpenSslLibrary::Loaded().BIO_meth_new
#define BIO_meth_set_create OpenSslLibrary::Loaded().BIO_meth_set_create
#define BIO_meth_set_ctrl OpenSslLibrary::Loaded().BIO_meth_set_ctrl
#define BIO_meth_set_read OpenSslLibrary::Loaded().BIO_meth_set_read
#define BIO_meth_set_write OpenSslLibrary::Loaded().BIO_meth_set_write
#define BIO_new OpenSslLibrary::Loaded().BIO_new
#define BIO_set_data OpenSslLibrary::Loaded().BIO_set_data
// BIO_set_retry_read and BIO_set_retry_write from bio.h expand to this name, and
// BIO_clear_retry_flags to BIO_clear_flags, so both need an entry even where no code spells them
// out.
#define BIO_set_flags OpenSslLibrary::Loaded().BIO_set_flags
#define BIO_set_init OpenSslLibrary::Loaded().BIO_set_init
#define ERR_clear_error OpenSslLibrary::Loaded().ERR_clear_error
#define ERR_error_string_n OpenSslLibrary::Loaded().ERR_error_string_n
#define ERR_peek_last_error OpenSslLibrary::Loaded().ERR_peek_last_error
#define ERR_reason_error_string OpenSslLibrary::Loaded().ERR_reason_error_string
// Macros of ssl.h such as SSL_CTX_set_min_proto_version have no function of their own; they end in
// this call.
#define SSL_CTX_ctrl OpenSslLibrary::Loaded().SSL_CTX_ctrl
// The name stands for a pointer variable, not a function: SSL_CTX_free alone yields the function's
// address, but &SSL_CTX_free would yield the address of the table's member.
#define SSL_CTX_free OpenSslLibrary::Loaded().SSL_CTX_free
#define SSL_CTX_get_ex_data OpenSslLibrary::Loaded().SSL_CTX_get_ex_data
#define SSL_CTX_new OpenSslLibrary::Loaded().SSL_CTX_new
#define SSL_CTX_sess_set_new_cb OpenSslLibrary::Loaded().SSL_CTX_sess_set_new_cb
#define SSL_CTX_set_default_verify_paths OpenSslLibrary::Loaded().SSL_CTX_set_default_verify_paths
#define SSL_CTX_set_ex_data OpenSslLibrary::Loaded().SSL_CTX_set_ex_data
#define SSL_CTX_set_options OpenSslLibrary::Loaded().SSL_CTX_set_options
#define SSL_CTX_set_verify OpenSslLibrary::Loaded().SSL_CTX_set_verify
#define SSL_SESSION_free OpenSslLibrary::Loaded().SSL_SESSION_free
#define SSL_SESSION_get_time OpenSslLibrary::Loaded().SSL_SESSION_get_time
#define SSL_SESSION_get_timeout OpenSslLibrary::Loaded().SSL_SESSION_get_timeout
#define SSL_SESSION_is_resumable OpenSslLibrary::Loaded().SSL_SESSION_is_resumable
#define SSL_SESSION_up_ref OpenSslLibrary::Loaded().SSL_SESSION_up_ref
#define SSL_connect OpenSslLibrary::Loaded().SSL_connect
// SSL_set_tlsext_host_name, among others, is a macro over this call.
#define SSL_ctrl OpenSslLibrary::Loaded().SSL_ctrl
#define SSL_free OpenSslLibrary::Loaded().SSL_free
#define SSL_get0_param OpenSslLibrary::Loaded().SSL_get0_param
#define SSL_get_SSL_CTX OpenSslLibrary::Loaded().SSL_get_SSL_CTX
#define SSL_get_error OpenSslLibrary::Loaded().SSL_get_error
#define SSL_get_ex_data OpenSslLibrary::Loaded().SSL_get_ex_data
#define SSL_get_verify_result OpenSslLibrary::Loaded().SSL_get_verify_result
#define SSL_new OpenSslLibrary::Loaded().SSL_new
#define SSL_read_ex OpenSslLibrary::Loaded().SSL_read_ex
#define SSL_session_reused OpenSslLibrary::Loaded().SSL_session_reused
#define SSL_set1_host OpenSslLibrary::Loaded().SSL_set1_host
#define SSL_set_bio OpenSslLibrary::Loaded().SSL_set_bio
#define SSL_set_ex_data OpenSslLibrary::Loaded().SSL_set_ex_data
#define SSL_set_hostflags OpenSslLibrary::Loaded().SSL_set_hostflags
#define SSL_set_session OpenSslLibrary::Loaded().SSL_set_session
#define SSL_shutdown OpenSslLibrary::Loaded().SSL_shutdown
#define SSL_write_ex OpenSslLibrary::Loaded().SSL_write_ex
#define TLS_client_method OpenSslLibrary::Loaded().TLS_client_method
#define X509_VERIFY_PARAM_set1_ip_asc OpenSslLibrary::Loaded().X509_VERIFY_PARAM_set1_ip_asc
#define X509_verify_cert_error_string OpenSslLibrary::Loaded().X509_verify_cert_error_string
