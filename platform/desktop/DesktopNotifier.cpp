/*
 * Hands notices from any thread to one worker thread through a slot that holds a single notice,
 * and wakes that thread through an eventfd. The worker polls the eventfd together with the bus
 * socket, and in each round moves bus traffic, settles the call in flight and then sends the
 * waiting notice. One call is in flight at a time, so a replacement goes out knowing the id its
 * predecessor got. The connection is kept while a notice is being sent or shown. Results come back
 * as counts, which a caller can read or wait on.
 */
#include "DesktopNotifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "OS.h"
#include "SessionBus.h"
#include "WebBrowser.h"

namespace {

constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kMatchRule[] =
    "type='signal',sender='org.freedesktop.Notifications',"
    "path='/org/freedesktop/Notifications',interface='org.freedesktop.Notifications'";
// The key of the one action: servers take a click on the notice as this one.
constexpr char kActionKey[] = "default";
// The longest any one step on the bus (connecting, a notice's answer) is waited for.
constexpr bigtime_t kCallTimeout = 5'000'000;

bool AppendString(DBusMessageIter* iterator, const std::string& text) {
    // libdbus wants the address of the char pointer, not the pointer itself, and copies the text
    // into the message.
    const char* value = text.c_str();
    return dbus_message_iter_append_basic(iterator, DBUS_TYPE_STRING, &value);
}

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
SessionBus::Message NotifyCall(const DesktopNotice& notice, uint32 replaces) {
    SessionBus::Message call(dbus_message_new_method_call(kName, kPath, kName, "Notify"));
    if (!call) return nullptr;
    DBusMessageIter arguments, actions, hints;
    dbus_message_iter_init_append(call.get(), &arguments);
    const dbus_uint32_t replacesId = replaces;
    // -1 leaves it to the server how long the notice stays.
    const dbus_int32_t expire = -1;
    bool built = AppendString(&arguments, notice.appName) &&
                 dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &replacesId) &&
                 AppendString(&arguments, notice.icon) &&
                 AppendString(&arguments, notice.summary) && AppendString(&arguments, notice.body);
    if (!built || !dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "s", &actions))
        return nullptr;
    // Actions are a flat list of pairs, a key followed by its label, so one action takes two
    // strings.
    built = AppendString(&actions, kActionKey) && AppendString(&actions, notice.actionLabel);
    if (!dbus_message_iter_close_container(&arguments, &actions) || !built) return nullptr;
    // The hints stay empty, but the array must be there: the server expects the full signature
    // susssasa{sv}i.
    if (!dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &hints) ||
        !dbus_message_iter_close_container(&arguments, &hints) ||
        !dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &expire))
        return nullptr;
    return call;
}

}  // namespace

// Everything but the shared part (the notice waiting, the counts, the quit flag, under fLock,
// a leaf) is the thread's own: the connection and what it knows of the notice shown.
class DesktopNotifier::Worker {
public:
    explicit Worker(std::string address) : fAddress(std::move(address)) {
        // Non-blocking, because _WaitForWork reads it after every poll, also when the bus or the
        // time-out ended the wait.
        fWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }

    // The order matters: the flag is set before the wake, so the thread finds it when it looks,
    // and fWake is closed after the thread has ended, since the thread polls it. Without a Post
    // there is no thread and fThread is still -1. A notice still waiting is dropped.
    ~Worker() {
        {
            std::lock_guard lock(fLock);
            fQuit = true;
        }
        _Wake();
        if (fThread >= 0) {
            status_t result;
            wait_for_thread(fThread, &result);
        }
        if (fWake >= 0) close(fWake);
    }

    void Post(DesktopNotice notice) {
        // The thread may run before the notice is stored; no wake is lost, since the eventfd keeps
        // its count until it is read.
        std::call_once(fStarted, [this] {
            fThread = spawn_thread(&Worker::_Run, "DesktopNotifier", B_NORMAL_PRIORITY, this);
            if (fThread >= 0) resume_thread(fThread);
        });
        {
            std::lock_guard lock(fLock);
            // Overwrites a notice the thread has not taken yet. Two posts in a row may thus leave
            // one notice, and handled then rises by one for both.
            fPending = std::move(notice);
        }
        _Wake();
    }

    Counts GetCounts() const {
        std::lock_guard lock(fLock);
        return fCounts;
    }

    bool WaitFor(const std::function<bool(const Counts&)>& done,
                 std::chrono::milliseconds limit) const {
        std::unique_lock lock(fLock);
        // done runs with fLock held, so it must not call GetCounts or WaitFor. It is asked before
        // the first wait: counts that suffice already return at once.
        return fChanged.wait_for(lock, limit, [&] { return done(fCounts); });
    }

private:
    static int32 _Run(void* data) {
        static_cast<Worker*>(data)->_Loop();
        return B_OK;
    }

    void _Wake() {
        const uint64_t one = 1;
        if (fWake >= 0 && write(fWake, &one, sizeof(one)) < 0) {
            // A counter at its limit is readable already.
        }
    }

    template <typename Change>
    void _Count(Change change) {
        std::lock_guard lock(fLock);
        change(fCounts);
        fChanged.notify_all();
    }

    void _Loop() {
        for (;;) {
            _WaitForWork();
            {
                std::lock_guard lock(fLock);
                if (fQuit) break;
            }
            // Traffic goes first, as dispatching it completes the call that _CheckSent looks at.
            // _SendPending must follow in the same round: the wake of a notice posted during a
            // call was read long ago, and the next poll would sleep on without a time-out.
            if (fConnection) _MoveTraffic();
            if (fSending) _CheckSent();
            if (!fSending) _SendPending();
            // Reached when a send failed or the shown notice was closed: no signal is awaited any
            // more.
            if (fConnection && !fSending && fShownId == 0) fConnection.reset();
        }
        fSending.reset();
        fConnection.reset();
    }

    // Until a notice or the quit is posted, the bus has traffic, or the notice being sent runs
    // out of time.
    void _WaitForWork() {
        pollfd descriptors[2] = {{fWake, POLLIN, 0}, {-1, 0, 0}};
        nfds_t count = 1;
        int busDescriptor = -1;
        if (fConnection && dbus_connection_get_unix_fd(fConnection.get(), &busDescriptor)) {
            short events = POLLIN;
            // Asked for only with output queued: a socket is writable nearly all the time, and
            // poll would return at once, round after round.
            if (dbus_connection_has_messages_to_send(fConnection.get())) events |= POLLOUT;
            descriptors[count++] = {busDescriptor, events, 0};
        }
        // Without a call in flight there is no deadline, and -1 sleeps until a descriptor is
        // ready.
        const int timeout = fSending ? fSendingDeadline->Milliseconds() : -1;
        poll(descriptors, count, timeout);
        uint64_t value;
        // One read sets the counter back to 0, so three posts before it cost one round.
        if (read(fWake, &value, sizeof(value)) < 0) {
            // Nothing was posted: the bus or the deadline woke us.
        }
    }

    // Reads and writes what the socket allows without waiting, then hands every message on:
    // answers complete their calls, the server's signals reach _Filter.
    void _MoveTraffic() {
        DBusConnection* connection = fConnection.get();
        const bool open = dbus_connection_read_write(connection, 0);
        // Each call hands on one message. This runs also when the connection has just closed, so
        // that what arrived before is still delivered.
        while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
        }
        if (open && dbus_connection_get_is_connected(connection)) return;
        // The bus is gone, and with it whatever it showed for us.
        const bool wasSending = fSending != nullptr;
        fSending.reset();
        // The next notice goes out on a new connection and must not name an id from the old one.
        fShownId = 0;
        fConnection.reset();
        if (wasSending) _Count([](Counts& counts) { counts.handled++; });
    }

    void _CheckSent() {
        if (!dbus_pending_call_get_completed(fSending.get())) {
            // Time is left: the next poll waits for the rest of it. Once it has run out the call
            // is given up and counted, while fShownId keeps the earlier notice, if there was one.
            if (fSendingDeadline->Milliseconds() > 0) return;
            fSending.reset();
            _Count([](Counts& counts) { counts.handled++; });
            return;
        }
        SessionBus::Message reply(dbus_pending_call_steal_reply(fSending.get()));
        fSending.reset();
        dbus_uint32_t id = 0;
        const bool shown =
            reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
        // An error reply gives 0, which stands for no notice shown.
        fShownId = shown ? id : 0;
        // The address changes together with the id, so an action on the old notice, taken while
        // the new one is in flight, still opens the old address.
        fShownAddress = shown ? fSendingAddress : std::string();
        _Count([shown](Counts& counts) {
            counts.handled++;
            if (shown) counts.shown++;
        });
    }

    void _SendPending() {
        std::optional<DesktopNotice> notice;
        {
            std::lock_guard lock(fLock);
            // Leaves the slot empty. The lock ends here, so that connecting, which may take
            // seconds, does not hold up Show.
            notice.swap(fPending);
        }
        if (!notice) return;
        if (!fConnection) _Connect();
        SessionBus::Message call;
        // With notice 7 shown the call asks the server to replace 7; with 0 it asks for a new one.
        if (fConnection) call = NotifyCall(*notice, fShownId);
        if (call) fSending = SessionBus::Send(fConnection.get(), call.get());
        if (!fSending) {
            _Count([](Counts& counts) { counts.handled++; });
            return;
        }
        fSendingDeadline.emplace(kCallTimeout);
        fSendingAddress = notice->address;
    }

    // The match rule goes out without waiting for the bus's answer; the bus handles it before
    // the notice, which follows it on the same connection.
    void _Connect() {
        fConnection = SessionBus::Connect(fAddress, SessionBus::Deadline(kCallTimeout));
        if (!fConnection) return;
        dbus_bus_add_match(fConnection.get(), kMatchRule, nullptr);
        dbus_connection_add_filter(fConnection.get(), &Worker::_Filter, this, nullptr);
        fShownId = 0;
    }

    static DBusHandlerResult _Filter(DBusConnection*, DBusMessage* message, void* data) {
        return static_cast<Worker*>(data)->_Signal(message) ? DBUS_HANDLER_RESULT_HANDLED
                                                            : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    bool _Signal(DBusMessage* message) {
        dbus_uint32_t id = 0;
        if (dbus_message_is_signal(message, kName, "ActionInvoked")) {
            const char* key = nullptr;
            if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING,
                                       &key, DBUS_TYPE_INVALID))
                return true;
            // The signal may concern another program's notice, so its id must match ours. 0 is
            // turned away because fShownId is 0 when nothing is shown.
            if (id == 0 || id != fShownId) return true;
            const bool opened = WebBrowser::Open(fShownAddress) == B_OK;
            if (opened) _Count([](Counts& counts) { counts.opened++; });
            return true;
        }
        if (dbus_message_is_signal(message, kName, "NotificationClosed")) {
            dbus_uint32_t reason = 0;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_UINT32,
                                      &reason, DBUS_TYPE_INVALID) &&
                id == fShownId)
                fShownId = 0;
            // The connection is not closed here, inside its own dispatch; _Loop does it at the end
            // of the round.
            return true;
        }
        return false;
    }

    const std::string fAddress;
    int fWake = -1;
    std::once_flag fStarted;
    thread_id fThread = -1;

    mutable std::mutex fLock;
    mutable std::condition_variable fChanged;
    std::optional<DesktopNotice> fPending;
    bool fQuit = false;
    Counts fCounts;

    SessionBus::Connection fConnection;
    SessionBus::PendingCall fSending;
    std::optional<SessionBus::Deadline> fSendingDeadline;
    std::string fSendingAddress;
    uint32 fShownId = 0;
    std::string fShownAddress;
};

DesktopNotifier::DesktopNotifier(std::string busAddress)
    : fWorker(std::make_unique<Worker>(std::move(busAddress))) {}

// The bus address is looked up once, here, and kept for every later connection.
DesktopNotifier::DesktopNotifier() : DesktopNotifier(SessionBus::Address()) {}

// Defined here because unique_ptr can delete a Worker only where the class is complete.
DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::Show(DesktopNotice notice) { fWorker->Post(std::move(notice)); }

DesktopNotifier::Counts DesktopNotifier::GetCounts() const { return fWorker->GetCounts(); }

bool DesktopNotifier::WaitFor(const std::function<bool(const Counts&)>& done,
                              std::chrono::milliseconds limit) const {
    return fWorker->WaitFor(done, limit);
}
