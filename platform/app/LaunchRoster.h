// One running instance per profile: per application signature and settings folder, so that two
// starts that would share the settings and the state below them never both run, whatever
// session or runtime directory each comes from. The first process to register holds an
// exclusive lock on "<signature>.lock" in the application's settings folder
// (find_application_directory(B_USER_SETTINGS_DIRECTORY, signature), beside the settings file;
// created owner-only when missing) and listens on the Unix socket "<signature>.sock" beside it;
// a later process finds the lock taken, connects, sends "activate" and is told to end. The lock
// goes with the process, so an instance that crashed never blocks the next start, and a stale
// socket is replaced. A socket path longer than a socket address holds is reached through the
// folder's open descriptor.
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
    // could not be reached; either way this process must not run). Other errors are those of
    // the settings folder, the lock file or the socket; no check is made and the caller runs
    // unguarded.
    status_t Register(std::function<void()> onActivate);

    // Asks the instance that listens at socketPath to come forward; B_OK once the request is
    // sent. Waits up to about two seconds for an instance that has the lock but does not listen
    // yet.
    static status_t SendActivate(const std::string& socketPath);

    // The two paths for a signature, empty when there is no settings folder for it. The folder
    // is not created here.
    static std::string LockPath(const char* signature);
    static std::string SocketPath(const char* signature);

private:
    void _Listen();

    std::string fSignature;
    std::string fLockPath;
    std::string fSocketPath;
    int fLockFd = -1;
    int fListenFd = -1;
    int fStopFd = -1;
    std::function<void()> fOnActivate;
    std::thread fListener;
};
