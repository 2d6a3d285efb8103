// The functions of libsecret, and of the GIO and GObject libraries beneath it, that
// CredentialStore calls. They are loaded with dlopen the first time a credential is asked for,
// so that a process that never asks never loads them; the program links only GLib. The library
// stays loaded to the end of the process: GIO's worker threads keep running in it.
//
// Get may be called from any thread, also by several at once; each function it gives may be
// called from any thread.
#pragma once

#include <libsecret/secret.h>

class SecretLibrary {
public:
    // The loaded functions, or nullptr when the library or one of them is missing (which then
    // stays so). The first call loads the library; calls that overlap it wait until it is done.
    static const SecretLibrary* Get();

    decltype(&::secret_password_store_sync) password_store_sync = nullptr;
    decltype(&::secret_password_lookup_sync) password_lookup_sync = nullptr;
    decltype(&::secret_password_clear_sync) password_clear_sync = nullptr;
    decltype(&::secret_password_free) password_free = nullptr;
    decltype(&::secret_error_get_quark) error_quark = nullptr;
    decltype(&::g_bus_get_sync) bus_get_sync = nullptr;
    decltype(&::g_cancellable_new) cancellable_new = nullptr;
    decltype(&::g_cancellable_cancel) cancellable_cancel = nullptr;
    decltype(&::g_dbus_connection_call_sync) dbus_connection_call_sync = nullptr;
    decltype(&::g_io_error_quark) io_error_quark = nullptr;
    decltype(&::g_dbus_error_quark) dbus_error_quark = nullptr;
    decltype(&::g_object_unref) object_unref = nullptr;

private:
    SecretLibrary() = default;

    bool _Load();
};
