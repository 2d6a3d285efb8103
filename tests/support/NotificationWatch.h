// What goes over a bus about desktop notices, as a monitor of that bus sees it: every Notify
// call with its arguments, the notification server's ActionInvoked signals, and whether a server
// owns "org.freedesktop.Notifications". Reads on a thread of its own until it is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SupportDefs.h"

struct DBusConnection;
struct DBusMessage;

class NotificationWatch {
public:
    struct Notice {
        uint32 replaces;
        std::string icon, summary, body;
        std::vector<std::string> actions;
    };
    struct Seen {
        std::vector<Notice> notices;
        std::vector<uint32> actionsInvoked;
        bool serverOwnsName = false;
    };

    explicit NotificationWatch(const std::string& address);
    ~NotificationWatch();
    NotificationWatch(const NotificationWatch&) = delete;
    NotificationWatch& operator=(const NotificationWatch&) = delete;

    // Whether the bus made this a monitor.
    bool Watching() const { return fThread.joinable(); }
    // Waits until done says enough was seen, for up to 20 seconds; whether it was.
    bool WaitFor(const std::function<bool(const Seen&)>& done);
    Seen Get();

private:
    void _Read();
    void _Record(DBusMessage* message);

    DBusConnection* fConnection = nullptr;
    std::thread fThread;
    std::atomic<bool> fQuit{false};
    std::mutex fLock;
    std::condition_variable fChanged;
    Seen fSeen;
};
