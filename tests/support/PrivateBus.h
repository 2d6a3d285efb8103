// A bus daemon of a test's own (dbus-daemon on a socket in the directory given) with no
// activatable services, so that only what the test puts on it answers there. Ends with the
// object.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateBus {
public:
    explicit PrivateBus(const std::string& directory);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Running() const { return fPid > 0; }
    const std::string& Address() const { return fAddress; }

private:
    pid_t fPid = -1;
    std::string fAddress;
};
