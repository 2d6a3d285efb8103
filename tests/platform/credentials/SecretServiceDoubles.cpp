#include "SecretServiceDoubles.h"

#include <gio/gio.h>
#include <string.h>

#include <atomic>

namespace {

// The filter's state: atomics, since GIO hands the call to its thread through synchronisation
// ThreadSanitizer cannot see.
std::atomic<SecretServiceDouble::Manner> sManner{SecretServiceDouble::Manner::kSilent};
std::atomic<int> sUnanswered{0};

// Runs on GDBus's own thread for every message; a call it takes over is not passed on.
GDBusMessage* FilterCall(GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                         gpointer) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
        return message;
    const char* member = g_dbus_message_get_member(message);
    GVariant* body = g_dbus_message_get_body(message);
    const char* property = nullptr;
    if (body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(ss)")))
        g_variant_get(body, "(&s&s)", nullptr, &property);
    if (sManner == SecretServiceDouble::Manner::kAnswersOnlyTheFirstQuestion && member != nullptr &&
        strcmp(member, "Get") == 0 && property != nullptr && strcmp(property, "Collections") == 0) {
        GDBusMessage* reply = g_dbus_message_new_method_reply(message);
        g_dbus_message_set_body(
            reply,
            g_variant_new("(v)", g_variant_new_array(G_VARIANT_TYPE_OBJECT_PATH, nullptr, 0)));
        g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                       nullptr);
        g_object_unref(reply);
    } else {
        sUnanswered++;
    }
    g_object_unref(message);
    return nullptr;
}

}  // namespace

SecretServiceDouble::SecretServiceDouble(const std::string& address, Manner manner) {
    sManner = manner;
    sUnanswered = 0;
    GError* error = nullptr;
    fConnection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (fConnection == nullptr) {
        g_error_free(error);
        return;
    }
    g_dbus_connection_add_filter(fConnection, &FilterCall, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        fConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
        g_error_free(error);
        return;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    fOwned = result == 1;
}

int SecretServiceDouble::Unanswered() const { return sUnanswered.load(); }

SecretServiceDouble::~SecretServiceDouble() {
    if (fConnection != nullptr) {
        g_dbus_connection_close_sync(fConnection, nullptr, nullptr);
        g_object_unref(fConnection);
    }
}
