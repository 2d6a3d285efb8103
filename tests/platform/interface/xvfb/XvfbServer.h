// An X server of the process's own: Xvfb on a display number it picks itself (it takes the first
// free one, lock file and socket included, and reports it), with no TCP listener. The server
// ends with the object. Made and ended on the main thread, before and after the tests.
#pragma once

#include <sys/types.h>

#include <string>

#include "SupportDefs.h"

class XvfbServer {
public:
    // Starts the server and waits until it accepts clients; its messages go to logPath.
    explicit XvfbServer(const std::string& logPath);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // B_OK once the server runs; B_ENTRY_NOT_FOUND when Xvfb is not installed, B_TIMED_OUT
    // when it named no display in time, B_ERROR when it ended at once.
    status_t InitCheck() const { return fStatus; }
    // ":N", for DISPLAY.
    const std::string& Display() const { return fDisplay; }

    // Whether program is an executable file in one of PATH's directories.
    static bool IsInstalled(const char* program);

private:
    status_t _Start(const std::string& logPath);

    pid_t fPid = -1;
    status_t fStatus = B_NO_INIT;
    std::string fDisplay;
};
