#include "CredentialStore.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "FindDirectory.h"
#include "SecretLibrary.h"

namespace {

// Every item is filed by user and application; a profile's items by their profile folder too.
SecretSchema MakeSchema(const char* name, bool withProfile) {
    SecretSchema schema{};
    schema.name = name;
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    if (withProfile) schema.attributes[2] = {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

const SecretSchema kSchema = MakeSchema("org.freedesktop.Secret.Generic", false);
// A profile's items have a schema name of their own: a look-up matches every item whose
// attributes include the ones asked for, so only the name keeps the user's own look-ups from
// finding a profile's password.
const SecretSchema kProfileSchema = MakeSchema("org.freedesktop.Secret.Generic.Profile", true);

}  // namespace

// The calls of one store in flight, so that CancelCalls reaches them.
class CredentialStore::Calls {
public:
    class Deadline;

    void Add(Deadline* deadline) {
        std::lock_guard lock(fMutex);
        fActive.push_back(deadline);
    }
    void Remove(Deadline* deadline) {
        std::lock_guard lock(fMutex);
        std::erase(fActive, deadline);
    }
    void CancelAll();

private:
    std::mutex fMutex;
    // Borrowed pointers. A Deadline enters itself as the last step of its constructor and leaves
    // as the first step of its destructor, so an entry seen under fMutex is a complete, living
    // object.
    std::vector<Deadline*> fActive;
};

// Cancels a GCancellable when its deadline passes or the store cancels its calls. The watching
// thread is joined by the destructor, so it never outlives the call that made it.
class CredentialStore::Calls::Deadline {
public:
    Deadline(const SecretLibrary& secret, std::chrono::steady_clock::time_point end, Calls* calls)
        : fSecret(secret),
          fCancellable(secret.cancellable_new()),
          fEnd(end),
          fCalls(calls),
          fThread([this] { _Watch(); }) {
        // Done in the body, after the members are initialised, so that CancelAll cannot reach a
        // half-made object.
        fCalls->Add(this);
    }

    ~Deadline() {
        // Comes first: Remove waits for a CancelAll in progress, and once it returns no other
        // thread can call CancelNow on this object.
        fCalls->Remove(this);
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fDone = true;
        }
        fChanged.notify_one();
        // The join must precede the unref, because the watching thread may still be inside
        // cancellable_cancel with this pointer.
        fThread.join();
        fSecret.object_unref(fCancellable);
    }

    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* Cancellable() const { return fCancellable; }

    // Moves the end and wakes the watching thread so that it waits for the new one. After an
    // expiry this does nothing: the cancellable is already cancelled and cannot serve another
    // operation.
    void ExtendUntil(std::chrono::steady_clock::time_point end) {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            if (fExpired) return;
            fEnd = end;
        }
        fChanged.notify_one();
    }

    // The watching thread cancels, so that the caller of CancelCalls never calls into GLib.
    void CancelNow() {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fCancelNow = true;
        }
        fChanged.notify_one();
    }

    bool Expired() const {
        std::lock_guard<std::mutex> lock(fMutex);
        return fExpired;
    }

private:
    // Holds fMutex except while waiting. The flags are tested before each wait, so a CancelNow or
    // a destructor that comes before the thread first waits is not missed. Once the thread has
    // cancelled, it ends.
    void _Watch() {
        std::unique_lock<std::mutex> lock(fMutex);
        while (!fDone) {
            if (fCancelNow) {
                fSecret.cancellable_cancel(fCancellable);
                return;
            }
            // The clock is compared with fEnd again after a time-out, since ExtendUntil may have
            // moved it meanwhile. With an end at 3000 ms and an answer at 2999 ms, the end becomes
            // 122999 ms; a wait that still times out at 3000 ms goes round the loop instead of
            // cancelling.
            if (fChanged.wait_until(lock, fEnd) == std::cv_status::timeout && !fDone &&
                !fCancelNow && std::chrono::steady_clock::now() >= fEnd) {
                // Set before the cancel, so that a call failing because of it finds Expired() true
                // and reports B_TIMED_OUT, not B_CANCELED.
                fExpired = true;
                fSecret.cancellable_cancel(fCancellable);
                return;
            }
        }
    }

    const SecretLibrary& fSecret;
    GCancellable* fCancellable;
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::chrono::steady_clock::time_point fEnd;
    Calls* fCalls;
    bool fDone = false;
    bool fExpired = false;
    bool fCancelNow = false;
    std::thread fThread;
};

// The list stays locked throughout, which keeps the Deadlines from being destroyed during the
// loop. The lock order is the list's mutex, then a Deadline's; a Deadline must therefore not call
// Add or Remove while holding its own. Calls that enter the list later are unaffected.
void CredentialStore::Calls::CancelAll() {
    std::lock_guard lock(fMutex);
    for (Deadline* deadline : fActive) deadline->CancelNow();
}

namespace {

using Deadline = CredentialStore::Calls::Deadline;

// Translates a failure of the bus or the service and frees it. Failures that mean "nobody
// there" become B_UNSUPPORTED only where reaching the service is what failed.
status_t status_from_gerror(const SecretLibrary& secret, GError* error, const Deadline& deadline,
                            bool reaching) {
    if (error == nullptr) return B_ERROR;
    const GQuark ioError = secret.io_error_quark();
    const GQuark dbusError = secret.dbus_error_quark();
    status_t status = reaching ? B_UNSUPPORTED : B_ERROR;
    if (g_error_matches(error, ioError, G_IO_ERROR_CANCELLED))
        status = deadline.Expired() ? B_TIMED_OUT : B_CANCELED;
    // The collection stayed locked: the user dismissed the prompt to unlock it, or the desktop
    // could not show one, which the keyring counts as dismissed.
    else if (g_error_matches(error, secret.error_quark(), SECRET_ERROR_IS_LOCKED))
        status = B_CANCELED;
    else if (g_error_matches(error, ioError, G_IO_ERROR_TIMED_OUT) ||
             g_error_matches(error, dbusError, G_DBUS_ERROR_TIMEOUT) ||
             g_error_matches(error, dbusError, G_DBUS_ERROR_TIMED_OUT) ||
             g_error_matches(error, dbusError, G_DBUS_ERROR_NO_REPLY))
        status = B_TIMED_OUT;
    else if (g_error_matches(error, dbusError, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
             g_error_matches(error, dbusError, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
             g_error_matches(error, dbusError, G_DBUS_ERROR_DISCONNECTED) ||
             g_error_matches(error, ioError, G_IO_ERROR_CLOSED))
        status = B_UNSUPPORTED;
    g_error_free(error);
    return status;
}

// Asks the Secret Service for one property: proof that something is there and answers, before
// an operation that may legitimately wait on a prompt. Bounded by kAnswerTimeout.
status_t check_service_answers(const SecretLibrary& secret, Deadline& deadline) {
    GError* error = nullptr;
    GDBusConnection* bus = secret.bus_get_sync(G_BUS_TYPE_SESSION, deadline.Cancellable(), &error);
    if (bus == nullptr) return status_from_gerror(secret, error, deadline, true);
    // The property's value is not looked at; a reply of the right type is proof enough. The call
    // consumes the floating parameter tuple, so only the reply has to be released here.
    GVariant* reply = secret.dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.Secret.Service", "Collections"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, int(CredentialStore::kAnswerTimeout.count()),
        deadline.Cancellable(), &error);
    // The bus connection is shared within the process; this drops our reference on the success and
    // failure paths alike.
    secret.object_unref(bus);
    if (reply == nullptr) return status_from_gerror(secret, error, deadline, true);
    g_variant_unref(reply);
    return B_OK;
}

// Runs operation once the service has answered the cheap question, with the deadline extended
// for a prompt, the whole within limit: the common course of every call.
template <typename Operation>
status_t with_answering_service(CredentialStore::Calls* calls, std::chrono::milliseconds limit,
                                Operation operation) {
    // Loading happens before the clock is read, so the time it takes does not count against limit.
    const SecretLibrary* secret = SecretLibrary::Get();
    if (secret == nullptr) return B_UNSUPPORTED;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + limit;
    // The end is fixed once, from the start, and caps both phases. With a limit of 1000 ms the
    // probe gets 1000 ms, and the later extension stays at that same end. With kNoLimit, 123000
    // ms, the probe gets 3000 ms, and an answer at 200 ms moves the end to 120200 ms.
    Deadline deadline(*secret, std::min(start + CredentialStore::kAnswerTimeout, end), calls);
    status_t status = check_service_answers(*secret, deadline);
    if (status != B_OK) return status;
    deadline.ExtendUntil(
        std::min(std::chrono::steady_clock::now() + CredentialStore::kPromptTimeout, end));
    return operation(*secret, deadline);
}

// Without a limit of its own a call waits as long as the two time-outs allow.
constexpr std::chrono::milliseconds kNoLimit =
    CredentialStore::kAnswerTimeout + CredentialStore::kPromptTimeout;

}  // namespace

CredentialStore::CredentialStore(const char* signature)
    : fSignature(signature ? signature : ""),
      fProfile(profile_directory()),
      fCalls(std::make_unique<Calls>()) {}

// Defaulted here, where Calls is a complete type, because unique_ptr needs that to delete it.
CredentialStore::~CredentialStore() = default;

void CredentialStore::CancelCalls() { fCalls->CancelAll(); }

status_t CredentialStore::Store(const char* user, const char* password) const {
    if (user == nullptr || user[0] == '\0' || password == nullptr) return B_BAD_VALUE;
    return with_answering_service(
        fCalls.get(), kNoLimit, [&](const SecretLibrary& secret, Deadline& deadline) -> status_t {
            std::string label = "Password of " + std::string(user) + " (" + fSignature + ")";
            if (!fProfile.empty()) label += " in " + fProfile;
            GError* error = nullptr;
            gboolean stored =
                fProfile.empty()
                    ? secret.password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                 password, deadline.Cancellable(), &error, "user",
                                                 user, "application", fSignature.c_str(), nullptr)
                    : secret.password_store_sync(
                          &kProfileSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), password,
                          deadline.Cancellable(), &error, "user", user, "application",
                          fSignature.c_str(), "profile", fProfile.c_str(), nullptr);
            return stored ? B_OK : status_from_gerror(secret, error, deadline, false);
        });
}

status_t CredentialStore::Lookup(const char* user, std::string* password) const {
    if (user == nullptr || user[0] == '\0' || password == nullptr) return B_BAD_VALUE;
    return with_answering_service(
        fCalls.get(), kNoLimit, [&](const SecretLibrary& secret, Deadline& deadline) -> status_t {
            GError* error = nullptr;
            gchar* found =
                fProfile.empty()
                    ? secret.password_lookup_sync(&kSchema, deadline.Cancellable(), &error, "user",
                                                  user, "application", fSignature.c_str(), nullptr)
                    : secret.password_lookup_sync(&kProfileSchema, deadline.Cancellable(), &error,
                                                  "user", user, "application", fSignature.c_str(),
                                                  "profile", fProfile.c_str(), nullptr);
            if (found == nullptr)
                return error == nullptr ? B_ENTRY_NOT_FOUND
                                        : status_from_gerror(secret, error, deadline, false);
            password->assign(found);
            // Wipes the service's copy before freeing it.
            secret.password_free(found);
            return B_OK;
        });
}

status_t CredentialStore::Remove(const char* user) const { return Remove(user, kNoLimit); }

status_t CredentialStore::Remove(const char* user, std::chrono::milliseconds limit) const {
    if (user == nullptr || user[0] == '\0') return B_BAD_VALUE;
    return with_answering_service(
        fCalls.get(), limit, [&](const SecretLibrary& secret, Deadline& deadline) -> status_t {
            GError* error = nullptr;
            gboolean removed =
                fProfile.empty()
                    ? secret.password_clear_sync(&kSchema, deadline.Cancellable(), &error, "user",
                                                 user, "application", fSignature.c_str(), nullptr)
                    : secret.password_clear_sync(&kProfileSchema, deadline.Cancellable(), &error,
                                                 "user", user, "application", fSignature.c_str(),
                                                 "profile", fProfile.c_str(), nullptr);
            if (removed) return B_OK;
            return error == nullptr ? B_ENTRY_NOT_FOUND
                                    : status_from_gerror(secret, error, deadline, false);
        });
}
