// A real squid on loopback for tests, in the foreground as a child process with a configuration
// of its own in a folder of its own, serving only this machine and caching nothing. Given users,
// it asks for Basic authentication (407) and checks them with squid's basic_ncsa_auth against a
// password file made at start (openssl passwd -apr1); without, it serves everyone. Start and
// Stop belong to one thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class SquidProxy {
public:
    static constexpr char kProgram[] = "/usr/sbin/squid";
    static constexpr char kBasicAuthHelper[] = "/usr/lib/squid/basic_ncsa_auth";

    struct User {
        std::string name;
        std::string password;
    };

    SquidProxy() = default;
    ~SquidProxy();
    SquidProxy(const SquidProxy&) = delete;
    SquidProxy& operator=(const SquidProxy&) = delete;

    // Whether squid and its Basic authentication helper are installed.
    static bool Available();
    // Starts it and waits until it accepts connections; false, with why in error, when it did
    // not come up.
    bool Start(const std::vector<User>& users, std::string* error);
    void Stop();
    uint16_t Port() const { return fPort; }
    // Squid's own log, for a failure's message.
    std::string CacheLog() const;

private:
    std::string fDirectory;
    uint16_t fPort = 0;
    pid_t fProcess = -1;
};
