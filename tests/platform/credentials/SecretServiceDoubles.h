// A stand-in for a desktop's keyring, for tests that must see the credential store meet one that
// fails, on a bus of the test's own (PrivateBus): a Secret Service that never answers, or answers
// only the first, cheap question and then nothing.
#pragma once

#include <string>

// GIO's connection, named without GIO's header, which Qt's keyword macros break.
struct _GDBusConnection;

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
