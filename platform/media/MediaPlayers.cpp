/*
 * Finds the track that a media player on the D-Bus session bus reports as playing, or else one it
 * reports as paused. CurrentTrack connects, lists the bus names that carry the player prefix,
 * sends each of them a GetAll for the player properties and then reads the answers in name order.
 * ReadPlayerState turns a reply into a status and a track through small readers that walk the
 * message's iterators. Those readers treat a missing or oddly typed value as empty, so one
 * malformed field doesn't spoil the rest. One deadline is handed to the connecting, listing and
 * awaiting steps, so they don't each start a fresh timeout.
 */
#include "MediaPlayers.h"

#include <algorithm>
#include <cstring>

#include "SessionBus.h"

namespace {

using SessionBus::Connection;
using SessionBus::Deadline;
using SessionBus::Message;
using SessionBus::PendingCall;

constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
// The final dot matters: "org.mpris.MediaPlayer2.foo" matches, a bare "org.mpris.MediaPlayer2"
// does not.
constexpr char kPlayerNamePrefix[] = "org.mpris.MediaPlayer2.";
constexpr char kPlayerPath[] = "/org/mpris/MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

std::vector<std::string> PlayerNames(DBusConnection* connection, const Deadline& deadline) {
    std::vector<std::string> players;
    Message reply = SessionBus::CallBus(connection, "ListNames", deadline);
    char** names = nullptr;
    int count = 0;
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING,
                                         &names, &count, DBUS_TYPE_INVALID))
        return players;
    for (int i = 0; i < count; i++)
        if (strncmp(names[i], kPlayerNamePrefix, strlen(kPlayerNamePrefix)) == 0)
            players.emplace_back(names[i]);
    // libdbus allocated the array and its strings for the caller; the matching names have been
    // copied into players by now.
    dbus_free_string_array(names);
    // The bus promises no order for its names; sorting makes the choice between several players
    // repeatable.
    std::sort(players.begin(), players.end());
    return players;
}

// The value at iterator, out of any variants around it.
DBusMessageIter Unwrapped(DBusMessageIter iterator) {
    // Loops because variants can nest: a string inside two variants takes two passes. The iterator
    // is a copy, so the caller's position stays put.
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
    // value points into the message's own memory; the returned std::string is a copy that outlives
    // the message.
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
    // Blank names are dropped, so a list holding only "" counts as no names, and "A", "", "B"
    // becomes "A", "B".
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
        // Steps from the key to its value, which may still be wrapped in a variant; visitors
        // unwrap it through the readers above.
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
    // A reply without arguments leaves status empty, which CurrentTrack matches to neither playing
    // nor paused.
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

std::string MediaPlayers::SessionBusAddress() { return SessionBus::Address(); }

std::optional<PlayingTrack> MediaPlayers::CurrentTrack(const std::string& address,
                                                       bigtime_t timeout) {
    const Deadline deadline(timeout);
    Connection connection = SessionBus::Connect(address, deadline);
    if (!connection) return std::nullopt;
    // Every player is asked at once, so one that never answers costs the others nothing; the
    // answers are then read in name order.
    std::vector<PendingCall> calls;
    for (const std::string& name : PlayerNames(connection.get(), deadline)) {
        Message call(dbus_message_new_method_call(name.c_str(), kPlayerPath, kPropertiesInterface,
                                                  "GetAll"));
        // libdbus wants the address of a char pointer for a string argument, so the constant array
        // needs this variable.
        const char* interface = kPlayerInterface;
        if (!call ||
            !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID))
            continue;
        if (PendingCall pending = SessionBus::Send(connection.get(), call.get()))
            calls.push_back(std::move(pending));
    }
    std::optional<PlayingTrack> paused;
    for (const PendingCall& pending : calls) {
        Message reply = SessionBus::Await(connection.get(), pending.get(), deadline);
        if (!reply) continue;
        PlayerState state = ReadPlayerState(reply.get());
        // The first playing answer ends the search, even after a paused one: with a paused, b
        // playing and c playing, b's track is returned.
        if (state.status == "Playing") return std::move(state.track);
        // Only the first paused track in name order is kept; it is the result when no answer says
        // "Playing". With neither, the result is nullopt.
        if (state.status == "Paused" && !paused) paused = std::move(state.track);
    }
    return paused;
}

std::optional<PlayingTrack> MediaPlayers::CurrentTrack(bigtime_t timeout) {
    return CurrentTrack(SessionBusAddress(), timeout);
}
