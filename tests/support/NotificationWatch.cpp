/*
 * Turns a private bus connection into a monitor and collects the notification traffic it sees. The
 * constructor connects, asks for monitoring and, once the bus has agreed, starts the thread that
 * pops messages and records them in fSeen. WaitFor and Get look at that state from other threads
 * under fLock, and recording a message wakes the waiters. The destructor joins the thread before
 * it closes the connection that thread reads from.
 */
#include "NotificationWatch.h"

#include <dbus/dbus.h>

namespace {

constexpr char kNotifications[] = "org.freedesktop.Notifications";

}  // namespace

NotificationWatch::NotificationWatch(const std::string& address) {
    fConnection = dbus_connection_open_private(address.c_str(), nullptr);
    // A return here or below leaves fThread unstarted, which is how Watching tells that the setup
    // failed.
    if (fConnection == nullptr || !dbus_bus_register(fConnection, nullptr)) return;
    DBusMessage* call =
        dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
    const char* rules[] = {
        "type='method_call',interface='org.freedesktop.Notifications',member='Notify'",
        "type='signal',interface='org.freedesktop.Notifications'",
        "type='signal',interface='org.freedesktop.DBus',member='NameOwnerChanged'"};
    // For an array libdbus wants the address of a pointer to the first element, so the pointer
    // needs a variable of its own.
    const char** list = rules;
    const dbus_uint32_t flags = 0;
    dbus_message_append_args(call, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, 3, DBUS_TYPE_UINT32,
                             &flags, DBUS_TYPE_INVALID);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(fConnection, call, 5000, nullptr);
    dbus_message_unref(call);
    if (reply == nullptr) return;
    dbus_message_unref(reply);
    fThread = std::thread([this] { _Read(); });
}

NotificationWatch::~NotificationWatch() {
    fQuit = true;
    if (fThread.joinable()) fThread.join();
    if (fConnection != nullptr) {
        dbus_connection_close(fConnection);
        dbus_connection_unref(fConnection);
    }
}

bool NotificationWatch::WaitFor(const std::function<bool(const Seen&)>& done) {
    std::unique_lock lock(fLock);
    // The predicate runs with fLock held, so done must not call Get or WaitFor on this object,
    // which would lock the mutex again.
    return fChanged.wait_for(lock, std::chrono::seconds(20), [&] { return done(fSeen); });
}

NotificationWatch::Seen NotificationWatch::Get() {
    std::lock_guard lock(fLock);
    return fSeen;
}

// The short read bound only lets the destructor's flag be seen.
void NotificationWatch::_Read() {
    while (!fQuit && dbus_connection_read_write(fConnection, 100)) {
        while (DBusMessage* message = dbus_connection_pop_message(fConnection)) {
            _Record(message);
            dbus_message_unref(message);
        }
    }
}

void NotificationWatch::_Record(DBusMessage* message) {
    std::lock_guard lock(fLock);
    if (dbus_message_is_method_call(message, kNotifications, "Notify")) {
        const char *appName, *icon, *summary, *body;
        char** actions = nullptr;
        int count = 0;
        dbus_uint32_t replaces = 0;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &appName, DBUS_TYPE_UINT32,
                                  &replaces, DBUS_TYPE_STRING, &icon, DBUS_TYPE_STRING, &summary,
                                  DBUS_TYPE_STRING, &body, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING,
                                  &actions, &count, DBUS_TYPE_INVALID)) {
            // The strings belong to the message, so the notice copies them before _Read drops it;
            // the action array is a separate allocation, freed once copied.
            fSeen.notices.push_back({replaces, icon, summary, body, {actions, actions + count}});
            dbus_free_string_array(actions);
        }
    } else if (dbus_message_is_signal(message, kNotifications, "ActionInvoked")) {
        dbus_uint32_t id = 0;
        const char* key = nullptr;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING, &key,
                                  DBUS_TYPE_INVALID))
            fSeen.actionsInvoked.push_back(id);
    } else if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
        // The last argument is the new owner, empty when the name was given up, so a server's exit
        // sets the flag back to false.
        const char *name, *before, *after;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                                  &before, DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
            std::string(name) == kNotifications)
            fSeen.serverOwnsName = after[0] != '\0';
    }
    fChanged.notify_all();
}
