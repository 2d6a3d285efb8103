// The session bus as the platform's bus clients use it: private libdbus connections that say
// Hello within a deadline, calls that never start a service, and answers awaited by moving the
// connection's traffic ourselves until a deadline, because libdbus's own blocking calls count
// each call's time-out from when they start to block and dbus_bus_register waits 25 seconds.
// Only unix: addresses are used, which connect or fail at once. Nothing here is shared between
// connections, so threads that each use their own need no lock. Only platform/ includes this.
#pragma once

#include <dbus/dbus.h>

#include <chrono>
#include <memory>
#include <string>

#include "SupportDefs.h"

namespace SessionBus {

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
    int Milliseconds() const;

private:
    std::chrono::steady_clock::time_point fEnd;
};

// DBUS_SESSION_BUS_ADDRESS, else the socket "bus" in XDG_RUNTIME_DIR where there is one; empty
// when there is no session bus. Nothing is ever launched.
std::string Address();

// A connection to the bus at address that has said Hello; none for an empty or non-local
// address, a bus that cannot be reached or no answer by the deadline.
Connection Connect(const std::string& address, const Deadline& deadline);

// Sends message and returns the handle of its answer, none when it could not be sent. No
// service is started for a name that nobody owns. The caller's deadline, not libdbus, ends the
// wait for the answer (Await).
PendingCall Send(DBusConnection* connection, DBusMessage* message);

// Moves the connection's traffic until pending has its answer or the deadline passes; answers
// to other calls and signals that arrive meanwhile are dispatched. Returns the answer only
// when it is a method return.
Message Await(DBusConnection* connection, DBusPendingCall* pending, const Deadline& deadline);

// Sends message and awaits its method return.
Message Call(DBusConnection* connection, DBusMessage* message, const Deadline& deadline);

// A method of the bus itself ("org.freedesktop.DBus"), without arguments.
Message CallBus(DBusConnection* connection, const char* method, const Deadline& deadline);

}  // namespace SessionBus
