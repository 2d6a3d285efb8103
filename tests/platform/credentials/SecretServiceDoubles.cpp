/*
 * Plays the Secret Service with a single message filter on a bus connection instead of registered
 * objects. The constructor sets the process-wide state, connects, adds the filter and only then
 * asks for the name. From then on FilterCall, on GDBus's thread, answers each incoming method
 * call, holds it or counts it as unanswered. A held search waits in sHeldSearch until
 * ReleaseSearch, a later search or the destructor takes it out by an atomic exchange, so that
 * exactly one of them drops its reference.
 */
#include "SecretServiceDoubles.h"

#include <gio/gio.h>
#include <string.h>

#include <atomic>

namespace {

// The filter's state: atomics, since GIO hands the call to its thread through synchronisation
// ThreadSanitizer cannot see.
std::atomic<SecretServiceDouble::Manner> sManner{SecretServiceDouble::Manner::kSilent};
std::atomic<int> sUnanswered{0};
std::atomic<GDBusMessage*> sHeldSearch{nullptr};
std::atomic<int> sDeleted{0};

// The search reports this path and Delete accepts no other, so the two must agree.
constexpr char kItemPath[] = "/org/freedesktop/secrets/collection/login/1";

// Takes over a floating body, as g_dbus_message_set_body sinks it, and leaves call to its owner.
// Sending does not take the reply's reference, which is dropped here.
void Reply(GDBusConnection* connection, GDBusMessage* call, GVariant* body) {
    GDBusMessage* reply = g_dbus_message_new_method_reply(call);
    g_dbus_message_set_body(reply, body);
    g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                   nullptr);
    g_object_unref(reply);
}

bool Is(const char* text, const char* expected) {
    return text != nullptr && strcmp(text, expected) == 0;
}

// The one item's keyring: no properties, a search that waits, a Delete that needs no prompt.
// True when the call was answered or held.
bool AnswerAsAKeyringWithOneItem(GDBusConnection* connection, GDBusMessage* message) {
    const char* member = g_dbus_message_get_member(message);
    if (Is(member, "GetAll")) {
        // An empty array has no element to take its type from, so the type is spelled out.
        Reply(connection, message,
              g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)));
        return true;
    }
    if (Is(member, "SearchItems")) {
        // The extra reference keeps the message alive after FilterCall drops its own. A search
        // already held is replaced and gets no answer.
        GDBusMessage* earlier = sHeldSearch.exchange(G_DBUS_MESSAGE(g_object_ref(message)));
        if (earlier != nullptr) g_object_unref(earlier);
        return true;
    }
    if (Is(member, "Delete") && Is(g_dbus_message_get_path(message), kItemPath)) {
        // Counted before the reply goes out, so a caller that has seen its Delete succeed also
        // finds it in Deleted().
        sDeleted++;
        Reply(connection, message, g_variant_new("(o)", "/"));
        return true;
    }
    return false;
}

// Runs on GDBus's own thread for every message; a call it takes over is not passed on.
GDBusMessage* FilterCall(GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                         gpointer) {
    // Everything else has to pass on, including the reply the constructor waits for when it asks
    // for the name.
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
        return message;
    const char* member = g_dbus_message_get_member(message);
    GVariant* body = g_dbus_message_get_body(message);
    const char* property = nullptr;
    // "&s" borrows the string from the body, so property is valid only while message is. The type
    // check comes first because other calls carry other bodies.
    if (body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(ss)")))
        g_variant_get(body, "(&s&s)", nullptr, &property);
    const SecretServiceDouble::Manner manner = sManner;
    if (manner != SecretServiceDouble::Manner::kSilent && Is(member, "Get") &&
        Is(property, "Collections")) {
        Reply(connection, message,
              g_variant_new("(v)", g_variant_new_array(G_VARIANT_TYPE_OBJECT_PATH, nullptr, 0)));
    } else if (manner != SecretServiceDouble::Manner::kHoldsTheSearchForOneItem ||
               !AnswerAsAKeyringWithOneItem(connection, message)) {
        // Reached for everything but the Collections question in kAnswersOnlyTheFirstQuestion, for
        // every call in kSilent, and in the third manner for what the keyring did not take.
        sUnanswered++;
    }
    // The filter owns the message it was given; returning null instead of passing it on means
    // releasing it here.
    g_object_unref(message);
    return nullptr;
}

}  // namespace

SecretServiceDouble::SecretServiceDouble(const std::string& address, Manner manner) {
    sManner = manner;
    sUnanswered = 0;
    sDeleted = 0;
    GError* error = nullptr;
    fConnection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    // A failure here or below leaves fOwned false, which is how a test learns of it through
    // Owned().
    if (fConnection == nullptr) {
        g_error_free(error);
        return;
    }
    // Added before the name is requested, so no call sent to the name can arrive unfiltered.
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

bool SecretServiceDouble::SearchHeld() const { return sHeldSearch.load() != nullptr; }

void SecretServiceDouble::ReleaseSearch() {
    // The exchange makes a second release, or one with nothing held, do nothing.
    GDBusMessage* search = sHeldSearch.exchange(nullptr);
    if (search == nullptr) return;
    const char* found[] = {kItemPath};
    // SearchItems returns unlocked and then locked items; the one item is unlocked, so no
    // unlocking comes before its Delete.
    Reply(fConnection, search,
          g_variant_new("(@ao@ao)", g_variant_new_objv(found, 1), g_variant_new_objv(nullptr, 0)));
    g_object_unref(search);
}

int SecretServiceDouble::Deleted() const { return sDeleted.load(); }

SecretServiceDouble::~SecretServiceDouble() {
    // A search still held is dropped without an answer, and the next double starts with none.
    if (GDBusMessage* search = sHeldSearch.exchange(nullptr)) g_object_unref(search);
    // The process's session connection, the credential store's, is on the test's bus, which
    // goes after this; GDBus would then end the process with SIGTERM, as for a lost session.
    if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(session, FALSE);
        g_object_unref(session);
    }
    if (fConnection != nullptr) {
        g_dbus_connection_close_sync(fConnection, nullptr, nullptr);
        g_object_unref(fConnection);
    }
}
