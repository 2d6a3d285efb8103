/*
 * Finds the session bus address, opens a private connection there and makes method calls bounded
 * by a deadline. Connect says Hello through CallBus, which builds the message for Call, and Call
 * is Send followed by Await. One Deadline is passed down that chain, so time spent in one step
 * leaves less for the next. Failures come back as an empty string or a null handle, without a
 * reason.
 */
#include "SessionBus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace SessionBus {

namespace {

constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";

// An address may list alternatives, and libdbus may try each, so one foreign entry rules out the
// whole: "unix:path=/a;tcp:host=b" gives false.
bool IsLocal(const std::string& address) {
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    if (!dbus_parse_address(address.c_str(), &entries, &count, nullptr)) return false;
    bool local = count > 0;
    for (int i = 0; i < count; i++)
        local = local && strcmp(dbus_address_entry_get_method(entries[i]), "unix") == 0;
    dbus_address_entries_free(entries);
    return local;
}

}  // namespace

int Deadline::Milliseconds() const {
    const auto left = fEnd - std::chrono::steady_clock::now();
    if (left <= left.zero()) return 0;
    // Rounding up keeps 0 for a passed deadline alone: 300 microseconds left gives 1, where
    // truncation would make Await give up early.
    return int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

std::string Address() {
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0') return address;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') return "";
    const std::string socket = std::string(runtime) + "/bus";
    struct stat status;
    if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return "";
    // Some characters have a meaning in an address, so a path "/tmp/a,b/bus" must be written
    // "/tmp/a%2cb/bus".
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (escaped == nullptr) return "";
    std::string result = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return result;
}

PendingCall Send(DBusConnection* connection, DBusMessage* message) {
    dbus_message_set_auto_start(message, FALSE);
    DBusPendingCall* pending = nullptr;
    // On a disconnected connection libdbus reports success but leaves pending null, hence both
    // tests.
    if (!dbus_connection_send_with_reply(connection, message, &pending, DBUS_TIMEOUT_INFINITE) ||
        pending == nullptr)
        return nullptr;
    return PendingCall(pending);
}

Message Await(DBusConnection* connection, DBusPendingCall* pending, const Deadline& deadline) {
    while (!dbus_pending_call_get_completed(pending)) {
        const int milliseconds = deadline.Milliseconds();
        // One pass may dispatch some other message, so the loop asks again with the time that
        // remains; false means the connection has dropped.
        if (milliseconds == 0 || !dbus_connection_read_write_dispatch(connection, milliseconds))
            return nullptr;
    }
    Message reply(dbus_pending_call_steal_reply(pending));
    // An error reply also completes the call, and is dropped here.
    if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN)
        return nullptr;
    return reply;
}

Message Call(DBusConnection* connection, DBusMessage* message, const Deadline& deadline) {
    PendingCall pending = Send(connection, message);
    if (!pending) return nullptr;
    return Await(connection, pending.get(), deadline);
}

Message CallBus(DBusConnection* connection, const char* method, const Deadline& deadline) {
    Message call(dbus_message_new_method_call(kBusName, kBusPath, kBusName, method));
    if (!call) return nullptr;
    return Call(connection, call.get(), deadline);
}

Connection Connect(const std::string& address, const Deadline& deadline) {
    if (address.empty() || !IsLocal(address)) return nullptr;
    Connection connection(dbus_connection_open_private(address.c_str(), nullptr));
    if (!connection) return nullptr;
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
    // The bus requires Hello before any other message. On failure the handle closes the
    // connection.
    if (!CallBus(connection.get(), "Hello", deadline)) return nullptr;
    return connection;
}

}  // namespace SessionBus
