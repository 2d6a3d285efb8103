#include "SecretServiceDoubles.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

// The filter's state: atomics, since GIO hands the call to its thread through synchronisation
// ThreadSanitizer cannot see.
std::atomic<SecretServiceDouble::Manner> sManner{SecretServiceDouble::Manner::kSilent};
std::atomic<int> sUnanswered{0};

// The program's path along PATH, found before a fork, where the child may only make system
// calls; empty when there is none.
std::string FindProgram(const char* name) {
    const char* path = getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

bool Accepts(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return accepted;
}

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

PrivateBus::PrivateBus(const std::string& directory) {
    std::string socket = directory + "/bus";
    fAddress = "unix:path=" + socket;
    std::string config = directory + "/bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>" << fAddress
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                             "</busconfig>\n";
    std::string configArgument = "--config-file=" + config;
    const std::string program = FindProgram("dbus-daemon");
    const char* argv[] = {"dbus-daemon", configArgument.c_str(), "--nofork", nullptr};
    // The daemon ends with the thread that made it, also when a test crashes, and does not hold
    // the test's output open: a runner waits for that to close.
    fPid = program.empty() ? -1 : fork();
    if (fPid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execve(program.c_str(), const_cast<char**>(argv), environ);
        _exit(127);
    }
    // The socket exists from the daemon's bind, a moment before it listens.
    while (fPid > 0 && !Accepts(socket)) {
        if (waitpid(fPid, nullptr, WNOHANG) != 0) fPid = -1;
        std::this_thread::yield();
    }
}

PrivateBus::~PrivateBus() {
    if (fPid > 0) {
        kill(fPid, SIGTERM);
        waitpid(fPid, nullptr, 0);
    }
}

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
