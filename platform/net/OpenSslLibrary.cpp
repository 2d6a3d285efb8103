/*
 * Fills one process-wide table of OpenSSL function pointers at run time and hands it out only when
 * it is complete. Get runs _Load once; _Load opens the library and has Resolve look up one name
 * per member, and sLibrary is set only if all of that succeeded. Loaded builds on Get for callers
 * that rely on an earlier successful load.
 */
#include "OpenSslLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "OS.h"

namespace {

// Function is deduced from the member passed in, so the cast takes the signature from OpenSSL's
// header. The compiler cannot check the name string against the member: the two must be kept the
// same by hand.
template <typename Function>
bool Resolve(void* handle, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(handle, name));
    // dlsym gives null for a name it cannot find, which makes the whole load fail.
    return *function != nullptr;
}

// Trivially destructible, so a thread still at work while the process exits finds it intact.
OpenSslLibrary* sLibrary = nullptr;

}  // namespace

const OpenSslLibrary* OpenSslLibrary::Get() {
    static OpenSslLibrary library;
    static std::once_flag once;
    // call_once also orders memory: whoever returns from it sees the finished table, so sLibrary
    // can be read below without a lock or an atomic.
    std::call_once(once, [] {
        // After a failure sLibrary stays null and the once flag is spent, so later calls return
        // null without trying again.
        if (library._Load()) sLibrary = &library;
    });
    return sLibrary;
}

const OpenSslLibrary& OpenSslLibrary::Loaded() {
    const OpenSslLibrary* library = Get();
    // Code that may run before a successful load has to ask Get and test for null instead.
    if (library == nullptr) debugger("OpenSSL used before a secure context was set up");
    return *library;
}

// Runs once, in the first thread that asks. A lookup through the handle also searches the
// libraries it depends on, which is where libcrypto's functions are found.
bool OpenSslLibrary::_Load() {
    // The name fixes the library's major ABI, which must match the headers the signatures come
    // from. RTLD_NOW binds the library's own symbols here, so an unmet dependency fails the load
    // instead of a later call; RTLD_LOCAL keeps its names from resolving symbols of libraries
    // loaded afterwards. The handle is never closed, as the pointers are valid only while the
    // library is mapped.
    void* handle = dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    // The chain stops at the first missing name. If BIO_get_new_index were absent, the two members
    // before it would be set and all from it on null; Get then returns null, so nobody sees the
    // half-filled table.
    return Resolve(handle, "BIO_clear_flags", &BIO_clear_flags) &&
           Resolve(handle, "BIO_get_data", &BIO_get_data) &&
           Resolve(handle, "BIO_get_new_index", &BIO_get_new_index) &&
           Resolve(handle, "BIO_meth_new", &BIO_meth_new) &&
           Resolve(handle, "BIO_meth_set_create", &BIO_meth_set_create) &&
           Resolve(handle, "BIO_meth_set_ctrl", &BIO_meth_set_ctrl) &&
           Resolve(handle, "BIO_meth_set_read", &BIO_meth_set_read) &&
           Resolve(handle, "BIO_meth_set_write", &BIO_meth_set_write) &&
           Resolve(handle, "BIO_new", &BIO_new) && Resolve(handle, "BIO_set_data", &BIO_set_data) &&
           Resolve(handle, "BIO_set_flags", &BIO_set_flags) &&
           Resolve(handle, "BIO_set_init", &BIO_set_init) &&
           Resolve(handle, "ERR_clear_error", &ERR_clear_error) &&
           Resolve(handle, "ERR_error_string_n", &ERR_error_string_n) &&
           Resolve(handle, "ERR_peek_last_error", &ERR_peek_last_error) &&
           Resolve(handle, "ERR_reason_error_string", &ERR_reason_error_string) &&
           Resolve(handle, "SSL_CTX_ctrl", &SSL_CTX_ctrl) &&
           Resolve(handle, "SSL_CTX_free", &SSL_CTX_free) &&
           Resolve(handle, "SSL_CTX_get_ex_data", &SSL_CTX_get_ex_data) &&
           Resolve(handle, "SSL_CTX_new", &SSL_CTX_new) &&
           Resolve(handle, "SSL_CTX_sess_set_new_cb", &SSL_CTX_sess_set_new_cb) &&
           Resolve(handle, "SSL_CTX_set_default_verify_paths", &SSL_CTX_set_default_verify_paths) &&
           Resolve(handle, "SSL_CTX_set_ex_data", &SSL_CTX_set_ex_data) &&
           Resolve(handle, "SSL_CTX_set_options", &SSL_CTX_set_options) &&
           Resolve(handle, "SSL_CTX_set_verify", &SSL_CTX_set_verify) &&
           Resolve(handle, "SSL_SESSION_free", &SSL_SESSION_free) &&
           Resolve(handle, "SSL_SESSION_get_time", &SSL_SESSION_get_time) &&
           Resolve(handle, "SSL_SESSION_get_timeout", &SSL_SESSION_get_timeout) &&
           Resolve(handle, "SSL_SESSION_is_resumable", &SSL_SESSION_is_resumable) &&
           Resolve(handle, "SSL_SESSION_up_ref", &SSL_SESSION_up_ref) &&
           Resolve(handle, "SSL_connect", &SSL_connect) && Resolve(handle, "SSL_ctrl", &SSL_ctrl) &&
           Resolve(handle, "SSL_free", &SSL_free) &&
           Resolve(handle, "SSL_get0_param", &SSL_get0_param) &&
           Resolve(handle, "SSL_get_SSL_CTX", &SSL_get_SSL_CTX) &&
           Resolve(handle, "SSL_get_error", &SSL_get_error) &&
           Resolve(handle, "SSL_get_ex_data", &SSL_get_ex_data) &&
           Resolve(handle, "SSL_get_verify_result", &SSL_get_verify_result) &&
           Resolve(handle, "SSL_new", &SSL_new) && Resolve(handle, "SSL_read_ex", &SSL_read_ex) &&
           Resolve(handle, "SSL_session_reused", &SSL_session_reused) &&
           Resolve(handle, "SSL_set1_host", &SSL_set1_host) &&
           Resolve(handle, "SSL_set_bio", &SSL_set_bio) &&
           Resolve(handle, "SSL_set_ex_data", &SSL_set_ex_data) &&
           Resolve(handle, "SSL_set_hostflags", &SSL_set_hostflags) &&
           Resolve(handle, "SSL_set_session", &SSL_set_session) &&
           Resolve(handle, "SSL_shutdown", &SSL_shutdown) &&
           Resolve(handle, "SSL_write_ex", &SSL_write_ex) &&
           Resolve(handle, "TLS_client_method", &TLS_client_method) &&
           Resolve(handle, "X509_VERIFY_PARAM_set1_ip_asc", &X509_VERIFY_PARAM_set1_ip_asc) &&
           Resolve(handle, "X509_verify_cert_error_string", &X509_verify_cert_error_string);
}
