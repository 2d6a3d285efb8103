/*
 * Checks that the first credential call, and nothing earlier, loads the libraries behind
 * CredentialStore, even when several threads make that call together. The mapped files are read
 * from /proc/self/maps before and after the threads run.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CredentialStore.h"
#include "Latch.h"

namespace {

// Whether a file whose name starts with prefix is mapped into this process.
bool IsMapped(const std::string& prefix) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // Compares only the start of the file name, so a version may follow:
        // "/usr/lib/libgio-2.0.so.0" matches "libgio-2.0.so".
        size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

const char* const kLoadedOnDemand[] = {"libsecret-1.so", "libgio-2.0.so", "libgobject-2.0.so"};

// The only test of this program, so nothing else has asked for a credential before it.
TEST(SecretLibraryLoading, ThreadsRacingToTheFirstCallAllGetTheLoadedLibrary) {
    if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
        GTEST_SKIP() << "no session bus; run inside scripts/test-session.sh";
    for (const char* library : kLoadedOnDemand)
        ASSERT_FALSE(IsMapped(library)) << library << " is loaded before any call";

    CredentialStore store("application/x-vnd.test-credentials-loading");
    constexpr int kThreads = 8;
    // Each thread writes its own element and the results are read after the joins, so no lock is
    // needed.
    std::vector<status_t> results(kThreads, B_OK);
    std::vector<std::thread> threads;
    Latch start;
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([&, i] {
            std::string user = "nobody-" + std::to_string(getpid()) + "-" + std::to_string(i);
            std::string password;
            // The strings are built before the wait, so that the threads enter Lookup as close
            // together as possible.
            start.Wait();
            results[i] = store.Lookup(user.c_str(), &password);
        });
    }
    start.Open();
    for (std::thread& thread : threads) thread.join();

    // "Not found" is the answer of a working service; a thread that got a half-loaded library
    // would report something else.
    for (int i = 0; i < kThreads; i++) EXPECT_EQ(results[i], B_ENTRY_NOT_FOUND) << "thread " << i;
    for (const char* library : kLoadedOnDemand)
        EXPECT_TRUE(IsMapped(library)) << library << " is not loaded after the calls";
}

}  // namespace
