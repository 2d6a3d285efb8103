// Notices on the desktop's notification server ("org.freedesktop.Notifications") over the
// session bus. One notice at a time: a newer one replaces the one shown (replaces_id). A notice
// offers one action, also taken by clicking it, which opens its address in the web browser.
//
// Threads: Show is called from any thread and never waits: it leaves the notice for the
// notifier's own thread ("DesktopNotifier"), started by the first Show, which owns the bus
// connection, sends the notice, and listens for the server's ActionInvoked and
// NotificationClosed while the notice is shown; the connection closes when the notice does.
// Every bus call is bounded by a deadline, and a notice that comes meanwhile waits for it; the
// destructor ends the thread at once. Without a bus or a notification server nothing is shown
// and nothing fails; no server is started for the notice.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "SupportDefs.h"

struct DesktopNotice {
    std::string appName;
    std::string summary;
    std::string body;
    // A name of the desktop's icon theme or a file's path.
    std::string icon;
    std::string actionLabel;
    // Opened through WebBrowser when the action is taken: http or https only.
    std::string address;
};

class DesktopNotifier {
public:
    // What the notifier has done so far.
    struct Counts {
        uint32 handled = 0;  // notices sent or given up
        uint32 shown = 0;    // notices the server took
        uint32 opened = 0;   // actions taken, each opening its address
    };

    // On the bus at address; the session bus when none is given.
    explicit DesktopNotifier(std::string busAddress);
    DesktopNotifier();
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // Shows notice in place of the one shown; a notice not sent yet is replaced before it goes.
    void Show(DesktopNotice notice);

    Counts GetCounts() const;
    // Waits until done says the counts are far enough, or limit has passed; whether they are.
    bool WaitFor(const std::function<bool(const Counts&)>& done,
                 std::chrono::milliseconds limit) const;

private:
    class Worker;

    std::unique_ptr<Worker> fWorker;
};
