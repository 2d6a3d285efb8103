#include "SecretLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

template <typename Function>
bool resolve(void* handle, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(handle, name));
    return *function != nullptr;
}

}  // namespace

// In every program that loads libsecret, since this file comes with every CredentialStore.
#if defined(__SANITIZE_THREAD__)
// GLib and libsecret are not instrumented: they hand memory from one thread to another through
// atomics ThreadSanitizer cannot see, and the memset or send they then call is reported as a
// race. libgcrypt works on libsecret's secure memory, which a GLib lock guards, so calls that
// overlap show the same. Only calls made from inside those libraries are left out; our own
// code stays checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libgio-2.0.so\n"
           "called_from_lib:libsecret-1.so\n"
           "called_from_lib:libgcrypt.so\n";
}
#endif

const SecretLibrary* SecretLibrary::Get() {
    // Trivially destructible, so a thread still asking while the process exits finds it intact.
    static SecretLibrary library;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] { loaded = library._Load(); });
    return loaded ? &library : nullptr;
}

// Runs once, in the first thread that asks.
bool SecretLibrary::_Load() {
    // Never closed (see the header). A lookup through the handle also searches the libraries
    // it depends on, which is where the GIO and GObject functions are found.
    void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    return resolve(handle, "secret_password_store_sync", &password_store_sync) &&
           resolve(handle, "secret_password_lookup_sync", &password_lookup_sync) &&
           resolve(handle, "secret_password_clear_sync", &password_clear_sync) &&
           resolve(handle, "secret_password_free", &password_free) &&
           resolve(handle, "secret_error_get_quark", &error_quark) &&
           resolve(handle, "g_bus_get_sync", &bus_get_sync) &&
           resolve(handle, "g_cancellable_new", &cancellable_new) &&
           resolve(handle, "g_cancellable_cancel", &cancellable_cancel) &&
           resolve(handle, "g_dbus_connection_call_sync", &dbus_connection_call_sync) &&
           resolve(handle, "g_io_error_quark", &io_error_quark) &&
           resolve(handle, "g_dbus_error_quark", &dbus_error_quark) &&
           resolve(handle, "g_object_unref", &object_unref);
}
