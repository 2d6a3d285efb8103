/*
 * Tests CredentialStore in two ways. The keyring tests call it in this process against the
 * session's Secret Service and are skipped without a session bus. The unreachable tests spawn the
 * credential probe with a chosen environment, so that a missing bus, a dead socket, an absent or
 * silent service or an unusable library can be set up without touching this process. RunProbe
 * reads the probe's one output line back through a pipe and turns it into a status and a duration.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CredentialStore.h"
#include "FindDirectory.h"
#include "PrivateBus.h"
#include "SecretServiceDoubles.h"
#include "TestDirectories.h"

extern char** environ;

namespace {

constexpr char kSignature[] = "application/x-vnd.test-credentials";

// A user name no other test process of this session uses.
std::string UniqueUser(const char* base) {
    // The process id keeps parallel runs apart in the shared keyring: "alice" in process 4711
    // becomes "alice-4711".
    return std::string(base) + "-" + std::to_string(getpid());
}

class CredentialStoreKeyring : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests of this fixture may count
        // on the variable being set.
        if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
            GTEST_SKIP() << "no session bus; run inside scripts/test-session.sh";
    }
};

TEST_F(CredentialStoreKeyring, StoreLookUpReplaceAndRemove) {
    CredentialStore store(kSignature);
    std::string user = UniqueUser("alice");
    std::string found;
    EXPECT_EQ(store.Lookup(user.c_str(), &found), B_ENTRY_NOT_FOUND);

    // Colon, spaces, quotes and a non-ASCII letter have to come back byte for byte.
    ASSERT_EQ(store.Store(user.c_str(), "s3cret: ü & \"quotes\""), B_OK);
    ASSERT_EQ(store.Lookup(user.c_str(), &found), B_OK);
    EXPECT_EQ(found, "s3cret: ü & \"quotes\"");

    ASSERT_EQ(store.Store(user.c_str(), "second"), B_OK);
    ASSERT_EQ(store.Lookup(user.c_str(), &found), B_OK);
    EXPECT_EQ(found, "second");

    EXPECT_EQ(store.Remove(user.c_str()), B_OK);
    EXPECT_EQ(store.Lookup(user.c_str(), &found), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(store.Remove(user.c_str()), B_ENTRY_NOT_FOUND);
}

// Tests remove what they stored, since entries in the keyring can outlast the process.
TEST_F(CredentialStoreKeyring, EntriesAreFiledByUserAndApplication) {
    CredentialStore store(kSignature);
    CredentialStore otherApplication("application/x-vnd.test-other");
    std::string alice = UniqueUser("alice2");
    std::string bob = UniqueUser("bob2");
    ASSERT_EQ(store.Store(alice.c_str(), "a"), B_OK);
    ASSERT_EQ(store.Store(bob.c_str(), "b"), B_OK);

    std::string found;
    ASSERT_EQ(store.Lookup(alice.c_str(), &found), B_OK);
    EXPECT_EQ(found, "a");
    EXPECT_EQ(otherApplication.Lookup(alice.c_str(), &found), B_ENTRY_NOT_FOUND);
    // A failed removal must also leave the entry alone, which the successful Remove of the same
    // user through the first store confirms below.
    EXPECT_EQ(otherApplication.Remove(alice.c_str()), B_ENTRY_NOT_FOUND);

    ASSERT_EQ(store.Remove(alice.c_str()), B_OK);
    ASSERT_EQ(store.Lookup(bob.c_str(), &found), B_OK);
    EXPECT_EQ(found, "b");
    EXPECT_EQ(store.Remove(bob.c_str()), B_OK);
}

// Stores made under a profile and those made without one never see each other's passwords,
// nor do two profiles, though user and application are the same.
TEST_F(CredentialStoreKeyring, EntriesOfAProfileAreKeptApart) {
    const std::string user = UniqueUser("carol");
    // The three stores are built under different profile settings but used after the last change,
    // so the expectations hold only if a store keeps the profile in force at its construction.
    CredentialStore own(kSignature);
    ASSERT_EQ(set_profile_directory("/tmp/qb-profile-one"), B_OK);
    CredentialStore first(kSignature);
    ASSERT_EQ(set_profile_directory("/tmp/qb-profile-two"), B_OK);
    CredentialStore second(kSignature);
    ASSERT_EQ(set_profile_directory(""), B_OK);

    ASSERT_EQ(first.Store(user.c_str(), "in one"), B_OK);
    std::string found;
    EXPECT_EQ(own.Lookup(user.c_str(), &found), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(second.Lookup(user.c_str(), &found), B_ENTRY_NOT_FOUND);
    // Same user and application as the entry of the first store, so a shared entry would be
    // overwritten here and the next lookup would find "own".
    ASSERT_EQ(own.Store(user.c_str(), "own"), B_OK);
    ASSERT_EQ(first.Lookup(user.c_str(), &found), B_OK);
    EXPECT_EQ(found, "in one");

    EXPECT_EQ(own.Remove(user.c_str()), B_OK);
    ASSERT_EQ(first.Lookup(user.c_str(), &found), B_OK);
    EXPECT_EQ(found, "in one");
    EXPECT_EQ(second.Remove(user.c_str()), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(first.Remove(user.c_str()), B_OK);
    EXPECT_EQ(first.Lookup(user.c_str(), &found), B_ENTRY_NOT_FOUND);
}

// Uses no fixture and so runs without a session bus too: bad arguments must give B_BAD_VALUE
// whether or not a keyring can be reached.
TEST(CredentialStore, RefusesMissingArguments) {
    CredentialStore store(kSignature);
    std::string found;
    EXPECT_EQ(store.Store(nullptr, "x"), B_BAD_VALUE);
    EXPECT_EQ(store.Store("", "x"), B_BAD_VALUE);
    EXPECT_EQ(store.Store("u", nullptr), B_BAD_VALUE);
    EXPECT_EQ(store.Lookup("u", nullptr), B_BAD_VALUE);
    EXPECT_EQ(store.Remove(nullptr), B_BAD_VALUE);
}

// The defaults remain when the probe cannot be spawned or prints no line that parses. A status of
// 1 differs from B_OK, so such a run cannot pass for a success.
struct ProbeResult {
    status_t status = 1;
    long long milliseconds = -1;
};

// Runs credential_probe with the session bus address given (none: unset) and no display, so
// that nothing can start a bus of its own; libraryPath, when given, is searched first for
// shared libraries.
ProbeResult RunProbe(const char* operation, const char* busAddress,
                     const char* libraryPath = nullptr) {
    // GLib also looks for a bus socket in XDG_RUNTIME_DIR when no address is set, so the probe
    // gets a directory other than the session's.
    std::string runtime = TestDirectories::Current().Root() + "/probe-runtime";
    std::filesystem::create_directories(runtime);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        std::string entry = *variable;
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test: "DISPLAY=:0" is dropped, "WAYLAND_DISPLAY=wayland-0" is kept. The inherited
        // values must go before new ones are appended, as a lookup would usually find the first of
        // two entries.
        if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
            entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 || entry.rfind("LD_LIBRARY_PATH=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    if (busAddress != nullptr)
        environment.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + busAddress);
    environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    if (libraryPath != nullptr)
        environment.push_back(std::string("LD_LIBRARY_PATH=") + libraryPath);
    std::vector<char*> envp;
    // The pointers lead into the strings of environment, so that vector must be complete by now:
    // further growth could move the strings and leave the pointers dangling.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const char* argv[] = {QB_CREDENTIAL_PROBE, operation, "probe-user", "probe-password", nullptr};
    // Ends the arguments after the user for lookup and remove, leaving the password out; the probe
    // accepts a store with exactly four arguments, its own name included.
    if (strcmp(operation, "store") != 0) argv[3] = nullptr;
    pid_t pid;
    int spawned = posix_spawn(&pid, QB_CREDENTIAL_PROBE, &actions, nullptr,
                              const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to be closed, or the read loop below would never see the end of
    // the stream.
    close(pipeFds[1]);
    ProbeResult result;
    if (spawned == 0) {
        std::string output;
        char buffer[256];
        // Reading goes on until the probe exits and its end of the pipe closes; waiting for the
        // process first could block both sides if the pipe filled up.
        ssize_t got;
        while ((got = read(pipeFds[0], buffer, sizeof(buffer))) > 0) output.append(buffer, got);
        waitpid(pid, nullptr, 0);
        int status = 1;
        // Both numbers must parse before the status is taken: "status=0 ms=12" gives status 0 and
        // 12 milliseconds, while empty output leaves the status at 1.
        if (sscanf(output.c_str(), "status=%d ms=%lld", &status, &result.milliseconds) == 2)
            result.status = status;
    }
    close(pipeFds[0]);
    return result;
}

// The time is printed and recorded as a property in the test report; no limit is checked against
// it.
void ReportTime(const char* what, const ProbeResult& result) {
    printf("[ measured ] %s: %lld ms\n", what, result.milliseconds);
    testing::Test::RecordProperty(what, std::to_string(result.milliseconds));
}

TEST(CredentialStoreUnreachable, NoSessionBusFailsAtOnce) {
    for (const char* operation : {"store", "lookup", "remove"}) {
        // A null address leaves DBUS_SESSION_BUS_ADDRESS unset for the probe.
        ProbeResult result = RunProbe(operation, nullptr);
        EXPECT_EQ(result.status, B_UNSUPPORTED) << operation;
        ReportTime((std::string("no bus, ") + operation).c_str(), result);
    }
}

TEST(CredentialStoreUnreachable, DeadBusSocketFailsAtOnce) {
    // A well-formed address whose socket does not exist, so the failure comes from connecting and
    // not from parsing.
    std::string address = "unix:path=" + TestDirectories::Current().Root() + "/no-such-bus";
    ProbeResult result = RunProbe("lookup", address.c_str());
    EXPECT_EQ(result.status, B_UNSUPPORTED);
    ReportTime("dead bus socket", result);
}

TEST(CredentialStoreUnreachable, BusWithoutSecretServiceFailsAtOnce) {
    std::string directory = TestDirectories::Current().Root() + "/bus-without-service";
    std::filesystem::create_directories(directory);
    // The bus ends with this scope, so it has to stay alive until the probe has returned.
    PrivateBus bus(directory);
    ASSERT_TRUE(bus.Running()) << "dbus-daemon did not start";
    ProbeResult result = RunProbe("store", bus.Address().c_str());
    EXPECT_EQ(result.status, B_UNSUPPORTED);
    ReportTime("bus without Secret Service", result);
}

TEST(CredentialStoreUnreachable, SilentSecretServiceIsGivenUp) {
    std::string directory = TestDirectories::Current().Root() + "/bus-with-silent-service";
    std::filesystem::create_directories(directory);
    PrivateBus bus(directory);
    ASSERT_TRUE(bus.Running()) << "dbus-daemon did not start";
    SecretServiceDouble silent(bus.Address(), SecretServiceDouble::Manner::kSilent);
    // Without an owner for the service name this would be the case of the test before, with
    // B_UNSUPPORTED in place of the timeout.
    ASSERT_TRUE(silent.Owned());
    ProbeResult result = RunProbe("lookup", bus.Address().c_str());
    EXPECT_EQ(result.status, B_TIMED_OUT);
    ReportTime("silent Secret Service", result);
}

// The session's own bus, where one is, so that only the library can be what is missing.
TEST(CredentialStoreUnreachable, LibsecretWithoutItsFunctionsIsUnsupported) {
    for (const char* operation : {"store", "lookup", "remove"}) {
        // Outside a session getenv gives null, which RunProbe takes as no address. The directory
        // comes first in the library search, so the probe's loader finds the library there ahead
        // of the system's.
        ProbeResult result = RunProbe(operation, getenv("DBUS_SESSION_BUS_ADDRESS"),
                                      QB_LIBSECRET_WITHOUT_FUNCTIONS_DIR);
        EXPECT_EQ(result.status, B_UNSUPPORTED) << operation;
    }
}

}  // namespace
