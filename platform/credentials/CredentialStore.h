// The remembered password of a user, kept in the desktop's Secret Service (through libsecret)
// and filed under two attributes: the user name and the application's signature. A store made
// while a profile is set (set_profile_directory) files under a third, the profile's folder, and
// its items are found only by stores of the same profile, the user's own only by stores of none.
// Passwords never go to the settings file, standard output or a log. libsecret is loaded by the
// first call that gets past its argument checks (SecretLibrary), not at start-up.
//
// Every call blocks its caller and is bounded: a missing bus or Secret Service fails at once;
// a service that does not answer a first, cheap question within kAnswerTimeout is given up
// (B_TIMED_OUT). Once the service has answered, the operation itself may wait up to
// kPromptTimeout, because the desktop may ask the user to unlock the keyring, unless the call is
// given a shorter limit of its own. Call it from a worker or the application thread, never from
// the GUI thread. Calls from several threads may overlap; each has its own deadline, and
// CancelCalls, from any thread, ends those of one store in flight.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "SupportDefs.h"

class CredentialStore {
public:
    static constexpr std::chrono::milliseconds kAnswerTimeout{3000};
    static constexpr std::chrono::milliseconds kPromptTimeout{120000};

    explicit CredentialStore(const char* signature);
    ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    // Files password under user, replacing an earlier one.
    status_t Store(const char* user, const char* password) const;
    // B_ENTRY_NOT_FOUND when nothing is filed under user.
    status_t Lookup(const char* user, std::string* password) const;
    // B_ENTRY_NOT_FOUND when nothing was filed under user. limit bounds the whole call, prompt
    // included (B_TIMED_OUT after it), for a caller that must not wait on the desktop.
    status_t Remove(const char* user) const;
    status_t Remove(const char* user, std::chrono::milliseconds limit) const;

    // Ends every call of this store in flight at once with B_CANCELED; a prompt the desktop
    // shows for one of them is given up. Later calls run as usual. Any thread; never blocks.
    void CancelCalls();

    // Errors beyond the usual: B_UNSUPPORTED when libsecret cannot be loaded or no session bus
    // or no Secret Service is reachable, B_TIMED_OUT when a deadline passed, B_CANCELED when
    // the user dismissed a prompt (the collection stayed locked) or CancelCalls ended the call,
    // B_ERROR for any other failure of the service.

    // The calls in flight; only the implementation names it.
    class Calls;

private:
    std::string fSignature;
    std::string fProfile;
    std::unique_ptr<Calls> fCalls;
};
