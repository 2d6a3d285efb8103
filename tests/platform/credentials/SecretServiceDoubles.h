// A stand-in for a desktop's keyring, for tests that must see the credential store meet one that
// fails or is slow, on a bus of the test's own (PrivateBus): a Secret Service that never answers,
// one that answers only the first, cheap question and then nothing, and one that holds a single
// password whose removal waits until the test lets it go on.
#pragma once

#include <string>

// GIO's connection, named without GIO's header, which Qt's keyword macros break.
struct _GDBusConnection;

// Owns org.freedesktop.secrets on a bus. Silent: it never answers a call. Otherwise it answers
// the question that shows a service is there (the "Collections" property, with none) and then
// nothing, as a keyring stuck behind a prompt nobody answers; or, holding one item, it answers
// as a keyring does, except that a search waits for ReleaseSearch, and it counts the Delete
// calls that follow. One at a time per process: GIO's thread runs its filter, which may still
// run after the filter is removed, on state of the process's own.
class SecretServiceDouble {
public:
    enum class Manner { kSilent, kAnswersOnlyTheFirstQuestion, kHoldsTheSearchForOneItem };

    SecretServiceDouble(const std::string& address, Manner manner);
    ~SecretServiceDouble();
    SecretServiceDouble(const SecretServiceDouble&) = delete;
    SecretServiceDouble& operator=(const SecretServiceDouble&) = delete;

    bool Owned() const { return fOwned; }
    // Calls left unanswered since the object was made.
    int Unanswered() const;
    // kHoldsTheSearchForOneItem: whether a search waits, answering it (it finds the item), and
    // how many times the item was deleted.
    bool SearchHeld() const;
    void ReleaseSearch();
    int Deleted() const;

private:
    _GDBusConnection* fConnection = nullptr;
    bool fOwned = false;
};
