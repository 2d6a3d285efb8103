// Turns the signals that ask a program to end into a quit request: SIGTERM (a desktop session
// that ends, a kill), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away). While an
// object of this class exists, the first of them posts B_QUIT_REQUESTED to the target, so the
// program's own quit sequence runs; any further one ends the process at once, as the signal does
// by default. A signal that was ignored when the object was made (SIGHUP under nohup, say) stays
// ignored.
//
// The handler only counts and writes one byte to a pipe, all of it async-signal-safe; a thread of
// this object's reads the pipe and posts. One object at a time per process; the thread that makes
// it destroys it, and the previous dispositions come back then.
#pragma once

#include <signal.h>

#include <thread>

#include "BMessenger.h"
#include "SupportDefs.h"

class QuitSignals {
public:
    explicit QuitSignals(const BMessenger& target);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // B_OK once the handlers are installed; otherwise the signals keep their dispositions.
    status_t InitCheck() const { return fStatus; }

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

    void _Watch();

    BMessenger fTarget;
    status_t fStatus = B_NO_INIT;
    int fStopFd = -1;
    struct sigaction fPrevious[sizeof(kSignals) / sizeof(kSignals[0])] = {};
    bool fInstalled[sizeof(kSignals) / sizeof(kSignals[0])] = {};
    std::thread fWatcher;
};
