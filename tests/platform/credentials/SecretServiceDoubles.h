// Stand-ins for a desktop's session bus and keyring, for tests that must see the credential
// store meet one that fails: a private bus daemon with nothing on it, and a Secret Service on
// that bus that never answers, or answers only the first, cheap question and then nothing.
#pragma once

#include <sys/types.h>

#include <string>

// GIO's connection, named without GIO's header, which Qt's keyword macros break.
struct _GDBusConnection;

// A private bus daemon with no activatable services, so nothing answers for the Secret
// Service unless a test owns the name itself. Ends with the object.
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

// Owns org.freedesktop.secrets on a bus. Silent: it never answers a call. Otherwise it answers
// the question that shows a service is there (the "Collections" property, with none) and then
// nothing, as a keyring stuck behind a prompt nobody answers. One at a time per process: GIO's
// thread runs its filter, which may still run after the filter is removed, on state of the
// process's own.
class SecretServiceDouble {
public:
    enum class Manner { kSilent, kAnswersOnlyTheFirstQuestion };

    SecretServiceDouble(const std::string& address, Manner manner);
    ~SecretServiceDouble();
    SecretServiceDouble(const SecretServiceDouble&) = delete;
    SecretServiceDouble& operator=(const SecretServiceDouble&) = delete;

    bool Owned() const { return fOwned; }
    // Calls left unanswered since the object was made.
    int Unanswered() const;

private:
    _GDBusConnection* fConnection = nullptr;
    bool fOwned = false;
};
