// Owns a media player's bus name and never answers a call: it never reads its connection
// again. Usage: silent_mpris_player ADDRESS NAME. Prints "owned" once the name is its own and
// ends when its standard input closes.
#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s ADDRESS NAME\n", argv[0]);
        return 2;
    }
    DBusConnection* connection = dbus_connection_open_private(argv[1], nullptr);
    if (connection == nullptr || !dbus_bus_register(connection, nullptr)) return 1;
    if (dbus_bus_request_name(connection, argv[2], DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 1;
    printf("owned\n");
    fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return 0;
}
