// One running instance per user and application signature. The first process to register holds
// an exclusive lock on "<signature>.lock" in the user's runtime directory ($XDG_RUNTIME_DIR, or
// where that is not set, a private directory of the user's below /tmp) and listens on the Unix
// socket "<signature>.sock" beside it; a later process finds the lock taken,
// connects, sends "activate" and is told to end. The lock goes with the process, so an instance
// that crashed never blocks the next start, and a stale socket is replaced.
//
// Register is called once, by the thread that constructs the application. The activation
// callback runs on the roster's own listening thread, never on the GUI thread; it should only
// post a message. The destructor stops that thread (waiting for a callback in progress), removes
// the socket and releases the lock.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "SupportDefs.h"

class LaunchRoster {
public:
    // What the running instance receives from a second start.
    static constexpr char kActivateRequest[] = "activate";

    explicit LaunchRoster(const char* signature);
    ~LaunchRoster();
    LaunchRoster(const LaunchRoster&) = delete;
    LaunchRoster& operator=(const LaunchRoster&) = delete;

    // B_OK: this process is the instance, and onActivate runs for every later start.
    // B_ALREADY_RUNNING: another instance holds the lock and has been asked to come forward (or
    // could not be reached; either way this process must not run). B_UNSUPPORTED when there is
    // no usable runtime directory (the private one is not the user's alone): no check is made and
    // the caller runs unguarded. Other errors are those of the lock file or the socket; the
    // caller then runs unguarded as well.
    status_t Register(std::function<void()> onActivate);

    // Asks the instance that listens at socketPath to come forward; B_OK once the request is
    // sent. Waits up to about two seconds for an instance that has the lock but does not listen
    // yet.
    static status_t SendActivate(const std::string& socketPath);

    // The two paths for a signature, empty when there is no runtime directory.
    static std::string LockPath(const char* signature);
    static std::string SocketPath(const char* signature);

    // The user's private directory "runtime-<uid>" below parent, made with mode 0700 when
    // missing. B_NOT_ALLOWED when what is there is not a directory, is a symbolic link, belongs
    // to another user or is open to others; the path is set only on B_OK.
    static status_t PrivateDirectory(const std::string& parent, std::string* directory);

private:
    void _Listen();

    std::string fLockPath;
    std::string fSocketPath;
    int fLockFd = -1;
    int fListenFd = -1;
    int fStopFd = -1;
    std::function<void()> fOnActivate;
    std::thread fListener;
};
