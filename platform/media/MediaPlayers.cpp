#include "MediaPlayers.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kPlayerNamePrefix[] = "org.mpris.MediaPlayer2.";
constexpr char kPlayerPath[] = "/org/mpris/MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

struct CloseConnection {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, CloseConnection>;

struct UnrefMessage {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, UnrefMessage>;

// A call still waiting is given up when its handle goes.
struct CancelPendingCall {
    void operator()(DBusPendingCall* pending) const {
        dbus_pending_call_cancel(pending);
        dbus_pending_call_unref(pending);
    }
};
using PendingCall = std::unique_ptr<DBusPendingCall, CancelPendingCall>;

class Deadline {
public:
    explicit Deadline(bigtime_t timeout)
        : fEnd(std::chrono::steady_clock::now() + std::chrono::microseconds(timeout)) {}

    // Whole milliseconds left, rounded up; 0 once the deadline has passed.
    int Milliseconds() const {
        const auto left = fEnd - std::chrono::steady_clock::now();
        if (left <= left.zero()) return 0;
        return int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }

private:
    std::chrono::steady_clock::time_point fEnd;
};

// Only unix: transports, which connect at once or fail at once.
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

// Sends message and returns the handle of its answer, none when it could not be sent. No
// service is started for a name that nobody owns. The caller's deadline, not libdbus, ends the
// wait for the answer (Await).
PendingCall Send(DBusConnection* connection, DBusMessage* message) {
    dbus_message_set_auto_start(message, FALSE);
    DBusPendingCall* pending = nullptr;
    if (!dbus_connection_send_with_reply(connection, message, &pending, DBUS_TIMEOUT_INFINITE))
        return nullptr;
    return PendingCall(pending);
}

// Moves the connection's traffic until pending has its answer or the deadline passes; answers
// to other calls that arrive meanwhile complete those calls. Returns the answer only when it
// is a method return. libdbus's own blocking call would count each call's time-out from the
// moment it blocks, not from the deadline.
Message Await(DBusConnection* connection, DBusPendingCall* pending, const Deadline& deadline) {
    while (!dbus_pending_call_get_completed(pending)) {
        const int milliseconds = deadline.Milliseconds();
        if (milliseconds == 0 || !dbus_connection_read_write_dispatch(connection, milliseconds))
            return nullptr;
    }
    Message reply(dbus_pending_call_steal_reply(pending));
    if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN)
        return nullptr;
    return reply;
}

Message CallBus(DBusConnection* connection, const char* method, const Deadline& deadline) {
    Message call(dbus_message_new_method_call(kBusName, kBusPath, kBusName, method));
    if (!call) return nullptr;
    PendingCall pending = Send(connection, call.get());
    if (!pending) return nullptr;
    return Await(connection, pending.get(), deadline);
}

// A connection to the bus that has said Hello, which the bus needs before anything else.
// dbus_bus_register would wait libdbus's default 25 seconds for the answer.
Connection Connect(const std::string& address, const Deadline& deadline) {
    if (address.empty() || !IsLocal(address)) return nullptr;
    Connection connection(dbus_connection_open_private(address.c_str(), nullptr));
    if (!connection) return nullptr;
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
    if (!CallBus(connection.get(), "Hello", deadline)) return nullptr;
    return connection;
}

std::vector<std::string> PlayerNames(DBusConnection* connection, const Deadline& deadline) {
    std::vector<std::string> players;
    Message reply = CallBus(connection, "ListNames", deadline);
    char** names = nullptr;
    int count = 0;
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING,
                                         &names, &count, DBUS_TYPE_INVALID))
        return players;
    for (int i = 0; i < count; i++)
        if (strncmp(names[i], kPlayerNamePrefix, strlen(kPlayerNamePrefix)) == 0)
            players.emplace_back(names[i]);
    dbus_free_string_array(names);
    std::sort(players.begin(), players.end());
    return players;
}

// The value at iterator, out of any variants around it.
DBusMessageIter Unwrapped(DBusMessageIter iterator) {
    while (dbus_message_iter_get_arg_type(&iterator) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&iterator, &inner);
        iterator = inner;
    }
    return iterator;
}

std::string StringAt(DBusMessageIter iterator) {
    iterator = Unwrapped(iterator);
    if (dbus_message_iter_get_arg_type(&iterator) != DBUS_TYPE_STRING) return "";
    const char* value = nullptr;
    dbus_message_iter_get_basic(&iterator, &value);
    return value;
}

// A list of strings, or one string where a player sends a single name in place of the list.
std::vector<std::string> StringsAt(DBusMessageIter iterator) {
    iterator = Unwrapped(iterator);
    std::vector<std::string> values;
    if (dbus_message_iter_get_arg_type(&iterator) == DBUS_TYPE_STRING) {
        values.push_back(StringAt(iterator));
    } else if (dbus_message_iter_get_arg_type(&iterator) == DBUS_TYPE_ARRAY) {
        DBusMessageIter element;
        dbus_message_iter_recurse(&iterator, &element);
        for (; dbus_message_iter_get_arg_type(&element) == DBUS_TYPE_STRING;
             dbus_message_iter_next(&element))
            values.push_back(StringAt(element));
    }
    std::erase(values, std::string());
    return values;
}

// Calls visit(key, value) for each entry of the string-keyed dictionary at iterator.
template <typename Visit>
void ForEachEntry(DBusMessageIter iterator, Visit visit) {
    iterator = Unwrapped(iterator);
    if (dbus_message_iter_get_arg_type(&iterator) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&iterator) != DBUS_TYPE_DICT_ENTRY)
        return;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&iterator, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (dbus_message_iter_next(&entry)) visit(std::string(key), entry);
    }
}

struct PlayerState {
    std::string status;
    PlayingTrack track;
};

// The answer to GetAll on the player interface: its properties by name.
PlayerState ReadPlayerState(DBusMessage* reply) {
    PlayerState state;
    DBusMessageIter arguments;
    if (!dbus_message_iter_init(reply, &arguments)) return state;
    ForEachEntry(arguments, [&](const std::string& property, DBusMessageIter value) {
        if (property == "PlaybackStatus") {
            state.status = StringAt(value);
        } else if (property == "Metadata") {
            ForEachEntry(value, [&](const std::string& key, DBusMessageIter field) {
                if (key == "xesam:title")
                    state.track.title = StringAt(field);
                else if (key == "xesam:artist")
                    state.track.artists = StringsAt(field);
                else if (key == "xesam:url")
                    state.track.url = StringAt(field);
            });
        }
    });
    return state;
}

}  // namespace

std::string MediaPlayers::SessionBusAddress() {
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0') return address;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') return "";
    const std::string socket = std::string(runtime) + "/bus";
    struct stat status;
    if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return "";
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (escaped == nullptr) return "";
    std::string result = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return result;
}

std::optional<PlayingTrack> MediaPlayers::CurrentTrack(const std::string& address,
                                                       bigtime_t timeout) {
    const Deadline deadline(timeout);
    Connection connection = Connect(address, deadline);
    if (!connection) return std::nullopt;
    // Every player is asked at once, so one that never answers costs the others nothing; the
    // answers are then read in name order.
    std::vector<PendingCall> calls;
    for (const std::string& name : PlayerNames(connection.get(), deadline)) {
        Message call(dbus_message_new_method_call(name.c_str(), kPlayerPath, kPropertiesInterface,
                                                  "GetAll"));
        const char* interface = kPlayerInterface;
        if (!call ||
            !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID))
            continue;
        if (PendingCall pending = Send(connection.get(), call.get()))
            calls.push_back(std::move(pending));
    }
    std::optional<PlayingTrack> paused;
    for (const PendingCall& pending : calls) {
        Message reply = Await(connection.get(), pending.get(), deadline);
        if (!reply) continue;
        PlayerState state = ReadPlayerState(reply.get());
        if (state.status == "Playing") return std::move(state.track);
        if (state.status == "Paused" && !paused) paused = std::move(state.track);
    }
    return paused;
}

std::optional<PlayingTrack> MediaPlayers::CurrentTrack(bigtime_t timeout) {
    return CurrentTrack(SessionBusAddress(), timeout);
}
