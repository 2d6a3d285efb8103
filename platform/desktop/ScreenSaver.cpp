/*
 * Asks the screen saver one question over a connection that lasts for the call, and turns each
 * failure on the way into false.
 */
#include "ScreenSaver.h"

#include "SessionBus.h"

namespace {

constexpr char kName[] = "org.freedesktop.ScreenSaver";
constexpr char kPath[] = "/org/freedesktop/ScreenSaver";

}  // namespace

bool ScreenSaver::IsActive(const std::string& address, bigtime_t timeout) {
    // One deadline covers both connecting and the answer: time spent on the first is missing for
    // the second.
    const SessionBus::Deadline deadline(timeout);
    SessionBus::Connection connection = SessionBus::Connect(address, deadline);
    if (!connection) return false;
    SessionBus::Message call(dbus_message_new_method_call(kName, kPath, kName, "GetActive"));
    if (!call) return false;
    SessionBus::Message reply = SessionBus::Call(connection.get(), call.get(), deadline);
    // libdbus writes a dbus_bool_t, which is wider than bool.
    dbus_bool_t active = FALSE;
    if (!reply ||
        !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &active, DBUS_TYPE_INVALID))
        return false;
    return active;
}

bool ScreenSaver::IsActive(bigtime_t timeout) { return IsActive(SessionBus::Address(), timeout); }
