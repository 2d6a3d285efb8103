/*
 * Runs real threads through spawning, resuming, waiting, renaming and killing, and checks the
 * status and result that come back; the atomic helpers and debugger() are checked too. The thread
 * functions capture nothing and get their shared state through the void* argument, usually a
 * struct on the test's own stack. A test therefore has to wait for its threads before that struct
 * goes out of scope. Latches order the steps between a test and its threads, and plain fields are
 * read only after a latch or a finished wait.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Latch.h"
#include "OS.h"

namespace {

// A spawned thread stays suspended until it is resumed, so both calls are needed before function
// runs. The checks use EXPECT because ASSERT works only in functions that return void; after a
// failure the caller still gets the id.
thread_id Start(thread_func function, void* data, const char* name = "test") {
    thread_id thread = spawn_thread(function, name, B_NORMAL_PRIORITY, data);
    EXPECT_GT(thread, 0);
    EXPECT_EQ(resume_thread(thread), B_OK);
    return thread;
}

}  // namespace

TEST(Thread, WaitForThreadJoinsAndCollectsTheResultOnce) {
    struct Work {
        std::atomic<bool> ran = false;
        // Needs no atomic: the test reads it only after wait_for_thread has returned.
        thread_id seenId = -1;
    } work;
    auto function = [](void* data) -> int32 {
        auto* work = static_cast<Work*>(data);
        work->seenId = find_thread(nullptr);
        work->ran = true;
        return 42;
    };
    // The second pass never resumes the thread, so wait_for_thread has to set it going itself;
    // otherwise the wait would not end.
    for (bool resumeFirst : {true, false}) {
        SCOPED_TRACE(resumeFirst ? "resumed" : "still suspended when waited for");
        // Both passes share work, so a true left from the first would hide a second thread that
        // never ran.
        work.ran = false;
        thread_id thread = spawn_thread(function, "worker", B_NORMAL_PRIORITY, &work);
        ASSERT_GT(thread, 0);
        if (resumeFirst) {
            ASSERT_EQ(resume_thread(thread), B_OK);
        }
        status_t result = B_ERROR;
        ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
        EXPECT_EQ(result, 42);
        EXPECT_TRUE(work.ran);
        EXPECT_EQ(work.seenId, thread);
        // The first wait used up the result and the id with it.
        EXPECT_EQ(wait_for_thread(thread, &result), B_BAD_THREAD_ID);
    }
}

TEST(Thread, CallsThatCannotWorkFailWithTheirStatus) {
    const thread_id self = find_thread(nullptr);
    EXPECT_GT(self, 0);
    // This thread was not made by spawn_thread, yet it has an id, and asking again must not give
    // it another.
    EXPECT_EQ(find_thread(nullptr), self);
    status_t result;
    // The calls run while the array is filled, in the order listed; the loop afterwards only
    // compares the stored statuses.
    struct Case {
        const char* what;
        status_t status;
        status_t expected;
    } cases[] = {
        {"wait for self", wait_for_thread(self, &result), B_DONT_DO_THAT},
        {"kill a thread not spawned here", kill_thread(self), B_NOT_ALLOWED},
        {"wait for an unknown id", wait_for_thread(999999, &result), B_BAD_THREAD_ID},
        {"kill an unknown id", kill_thread(999999), B_BAD_THREAD_ID},
        {"resume an unknown id", resume_thread(999999), B_BAD_THREAD_ID},
        {"rename an unknown id", rename_thread(999999, "x"), B_BAD_THREAD_ID},
        {"spawn without a function", spawn_thread(nullptr, "x", B_NORMAL_PRIORITY, nullptr),
         B_BAD_VALUE},
        {"find a name nobody has", find_thread("no such thread name"), B_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;
}

TEST(Thread, RegistryKeepsTheFullNameAndTheOsGetsItsLongestPrefix) {
    // The latches open in the order started, renamed, read. The thread reads its OS name once
    // before the first and once after the second, so the test's rename falls between the two.
    struct Names {
        Latch started;
        Latch renamed;
        Latch read;
        std::string osBefore, osAfter;
    } names;
    auto function = [](void* data) -> int32 {
        auto* names = static_cast<Names*>(data);
        char buffer[64] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        names->osBefore = buffer;
        names->started.Open();
        names->renamed.Wait();
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        names->osAfter = buffer;
        names->read.Open();
        return 0;
    };
    thread_id thread = Start(function, &names, "DLViewFriends::FillList");
    names.started.Wait();
    char full[B_OS_NAME_LENGTH];
    ASSERT_EQ(get_thread_name(thread, full, sizeof(full)), B_OK);
    EXPECT_STREQ(full, "DLViewFriends::FillList");
    EXPECT_EQ(find_thread("DLViewFriends::FillList"), thread);

    // "–" takes three bytes from the fifteenth on: the OS name stops before it.
    ASSERT_EQ(rename_thread(thread, "abcdefghijklmn\u2013rest"), B_OK);
    EXPECT_EQ(find_thread("abcdefghijklmn\u2013rest"), thread);
    EXPECT_EQ(find_thread("DLViewFriends::FillList"), B_NAME_NOT_FOUND);
    // Room for four characters and the terminator: a name that does not fit is cut, and the call
    // still succeeds.
    char small[5];
    ASSERT_EQ(get_thread_name(thread, small, sizeof(small)), B_OK);
    EXPECT_STREQ(small, "abcd");
    names.renamed.Open();
    names.read.Wait();
    // Fifteen bytes, the most Linux keeps of a thread's name beside the terminator.
    EXPECT_EQ(names.osBefore, "DLViewFriends::");
    EXPECT_EQ(names.osAfter, "abcdefghijklmn");
    // The thread may still be using names, which lives on this stack, so it has to end first.
    ASSERT_EQ(wait_for_thread(thread, nullptr), B_OK);
}

// Killing races the thread's way into snooze; repeating it lets the kill land both before and
// during the sleep.
TEST(Thread, KillEndsAThreadInSnoozeUnwindingItsGuards) {
    struct Sleeper {
        std::mutex held;
        Latch started;
        std::atomic<bool> unwound = false;
        std::atomic<bool> wokeNormally = false;
    };
    auto function = [](void* data) -> int32 {
        auto* sleeper = static_cast<Sleeper*>(data);
        // Declared before the lock, so it is destroyed after it: once unwound is true, the mutex
        // has been released.
        struct Guard {
            Sleeper* sleeper;
            ~Guard() { sleeper->unwound = true; }
        } guard{sleeper};
        std::lock_guard lock(sleeper->held);
        sleeper->started.Open();
        // With no time-out to end the sleep, wokeNormally could become true only if the kill let
        // snooze return.
        snooze(B_INFINITE_TIMEOUT);
        sleeper->wokeNormally = true;
        return B_OK;
    };
    for (int round = 0; round < 20; round++) {
        Sleeper sleeper;
        thread_id thread = Start(function, &sleeper);
        sleeper.started.Wait();
        ASSERT_EQ(kill_thread(thread), B_OK);
        // Starts as something other than the expected B_INTERRUPTED, so the check below proves
        // that the wait stored it.
        status_t result = B_OK;
        ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
        EXPECT_EQ(result, B_INTERRUPTED);
        EXPECT_TRUE(sleeper.unwound);
        EXPECT_FALSE(sleeper.wokeNormally);
        EXPECT_TRUE(sleeper.held.try_lock()) << "the killed thread left its mutex locked";
        // The successful try_lock made this thread the owner, and a mutex must not be destroyed
        // while locked.
        sleeper.held.unlock();
        EXPECT_EQ(kill_thread(thread), B_BAD_THREAD_ID);
    }
}

TEST(Thread, KillBeforeResumeAndKillOfSelfEndTheThreadAtOnce) {
    std::atomic<int> steps = 0;
    auto neverRuns = [](void* data) -> int32 {
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
        return B_OK;
    };
    // Never resumed: the kill alone must give it an end that wait_for_thread can collect, without
    // its function being entered.
    thread_id suspended = spawn_thread(neverRuns, "suspended", B_NORMAL_PRIORITY, &steps);
    ASSERT_EQ(kill_thread(suspended), B_OK);
    status_t result = B_OK;
    ASSERT_EQ(wait_for_thread(suspended, &result), B_OK);
    EXPECT_EQ(result, B_INTERRUPTED);
    EXPECT_EQ(steps, 0);

    auto killsItself = [](void* data) -> int32 {
        auto* steps = static_cast<std::atomic<int>*>(data);
        steps->fetch_add(1);
        // Must not return when given the caller's own id.
        kill_thread(find_thread(nullptr));
        steps->fetch_add(100);
        return B_OK;
    };
    thread_id thread = Start(killsItself, &steps);
    ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
    EXPECT_EQ(result, B_INTERRUPTED);
    // Steps was still 0 after the first half. The thread adds 1 before its kill; 101 would mean
    // that kill_thread had returned.
    EXPECT_EQ(steps, 1);
}

TEST(Thread, KillEndsAThreadWaitingForAnother) {
    struct Pair {
        Latch release;
        Latch waiting;
        // Set before the waiter starts, so the waiter can read it without a lock.
        thread_id sleeper = -1;
    } pair;
    auto sleeper = [](void* data) -> int32 {
        static_cast<Pair*>(data)->release.Wait();
        return 7;
    };
    auto waiter = [](void* data) -> int32 {
        auto* pair = static_cast<Pair*>(data);
        pair->waiting.Open();
        // The sleeper cannot finish before release opens, so only the kill can end this wait.
        wait_for_thread(pair->sleeper, nullptr);
        return B_OK;
    };
    pair.sleeper = Start(sleeper, &pair);
    thread_id waiting = Start(waiter, &pair);
    // Shows only that the waiter is about to wait; the kill may land just before the wait or
    // inside it.
    pair.waiting.Wait();
    ASSERT_EQ(kill_thread(waiting), B_OK);
    status_t result = B_OK;
    ASSERT_EQ(wait_for_thread(waiting, &result), B_OK);
    EXPECT_EQ(result, B_INTERRUPTED);
    // The sleeper's result is still there for the next waiter.
    pair.release.Open();
    ASSERT_EQ(wait_for_thread(pair.sleeper, &result), B_OK);
    EXPECT_EQ(result, 7);
}

TEST(Thread, AtomicAddReturnsThePreviousValueAndLosesNoUpdate) {
    // 5 plus 3 gives back 5 and leaves 8; minus 1 gives back 8 and leaves 7.
    int32 value = 5;
    EXPECT_EQ(atomic_add(&value, 3), 5);
    EXPECT_EQ(atomic_add(&value, -1), 8);
    EXPECT_EQ(atomic_get(&value), 7);
    atomic_set(&value, 0);

    // Six threads adding 1 twenty thousand times must end at exactly 120000; an add that was not
    // atomic could lose some.
    constexpr int kThreads = 6, kAdds = 20000;
    auto adder = [](void* data) -> int32 {
        for (int i = 0; i < kAdds; i++) atomic_add(static_cast<int32*>(data), 1);
        return B_OK;
    };
    std::vector<thread_id> threads;
    for (int i = 0; i < kThreads; i++) threads.push_back(Start(adder, &value));
    for (thread_id thread : threads) wait_for_thread(thread, nullptr);
    EXPECT_EQ(atomic_get(&value), kThreads * kAdds);
}

TEST(ThreadDeathTest, DebuggerStopsTheProgramWithItsMessage) {
    // This style runs the test program anew for the dying child instead of only forking, which
    // matters where other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second argument is a pattern looked for in what the child writes to standard error.
    EXPECT_DEATH(debugger("only one BubbleHelper instance allowed/necessary"),
                 "only one BubbleHelper instance allowed/necessary");
}
