/*
 * Tests BLooper's message order, dispatch, locking and ways of quitting with real threads. Loopers
 * are allocated with new and never deleted by the tests, because Quit leads to their deletion;
 * what they saw goes into a Record on the test's stack, which outlives them. Helper threads run
 * local function objects through StartThread and are waited for before those objects go out of
 * scope. Where an order between threads matters, a latch, a wait on the Record or the looper's own
 * lock enforces it, so holding the lock across several calls is often the point of a test.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "BAutolock.h"
#include "BLooper.h"
#include "BMessenger.h"
#include "LooperTestSupport.h"
#include "OS.h"

namespace {

constexpr uint32 kMsgTick = FourCC("tick");
constexpr uint32 kMsgOther = FourCC("othr");

// Runs body in a spawned thread and returns its id.
template <typename Body>
thread_id StartThread(Body* body) {
    // Only a pointer to body is passed on, so body must stay alive and in place until the thread
    // has been waited for. A spawned thread stands still until resume_thread starts it.
    thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            (*static_cast<Body*>(data))();
            // The exit status of a body that ran to its end; the kill test tells a killed thread
            // from it by B_INTERRUPTED.
            return B_OK;
        },
        "test helper", B_NORMAL_PRIORITY, body);
    EXPECT_EQ(resume_thread(thread), B_OK);
    return thread;
}

void QuitLooper(BLooper* looper) {
    // Quit is called with the lock held, and the pointer must not be used after it. A failed
    // ASSERT here ends only this helper, not the calling test.
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

}  // namespace

TEST(Looper, HandlesMessagesInPostingOrderAcrossPostingThreads) {
    constexpr int kSenders = 4, kPerSender = 300, kBeforeRun = 5;
    Record record;
    auto* looper = new RecordingLooper(record);
    // Messages posted before Run wait in the queue and come first.
    for (int i = 0; i < kBeforeRun; i++) {
        BMessage message(kMsgTick);
        // Senders are numbered 0 to 3, so 4 marks the messages posted before Run.
        message.AddInt32("sender", kSenders);
        message.AddInt32("sequence", i);
        ASSERT_EQ(looper->PostMessage(&message), B_OK);
    }
    ASSERT_GT(looper->Run(), 0);
    EXPECT_EQ(looper->Run(), B_ALREADY_RUNNING);

    struct Sender {
        BLooper* looper;
        int32 id;
        void operator()() {
            for (int32 i = 0; i < kPerSender; i++) {
                BMessage message(kMsgTick);
                message.AddInt32("sender", id);
                message.AddInt32("sequence", i);
                looper->PostMessage(&message);
            }
        }
    };
    std::vector<Sender> senders;
    // The vector is filled before any thread starts: each thread keeps a pointer to its element,
    // which a later push_back could move.
    for (int32 id = 0; id < kSenders; id++) senders.push_back({looper, id});
    std::vector<thread_id> threads;
    for (Sender& sender : senders) threads.push_back(StartThread(&sender));
    for (thread_id thread : threads) wait_for_thread(thread, nullptr);

    // 4 * 300 + 5 = 1205 entries; the looper may still be working through them after the senders
    // have ended.
    ASSERT_TRUE(record.WaitForCount(kSenders * kPerSender + kBeforeRun));
    auto entries = record.Entries();
    for (int i = 0; i < kBeforeRun; i++) EXPECT_EQ(entries[i].sender, kSenders);
    std::map<int32, int32> next;
    // Senders may interleave freely, but each one's own sequence must rise by one from 0, the
    // value a new map entry starts with. The order (0,0), (1,0), (0,1) passes, while (0,1) ahead
    // of (0,0) fails.
    for (const auto& entry : entries) {
        if (entry.sender == kSenders) continue;
        EXPECT_EQ(entry.sequence, next[entry.sender]++) << "sender " << entry.sender;
    }
    // The loop above would not notice messages missing from the end of a sequence; the final count
    // of 300 for each sender does.
    for (int32 id = 0; id < kSenders; id++) EXPECT_EQ(next[id], kPerSender);
    QuitLooper(looper);
}

TEST(Looper, DispatchesToTheTargetHandlerWithTheLockHeld) {
    Record record;
    auto* looper = new RecordingLooper(record);
    // loose is never added to a looper, which is why posting to it is refused below.
    RecordingHandler first(record, "first"), preferred(record, "preferred"), loose(record);
    ASSERT_TRUE(looper->Lock());
    looper->AddHandler(&first);
    looper->AddHandler(&preferred);
    looper->SetPreferredHandler(&preferred);
    looper->Unlock();
    // The looper counts as its own first handler, ahead of the two added ones.
    EXPECT_EQ(looper->CountHandlers(), 3);
    EXPECT_EQ(looper->HandlerAt(0), looper);
    EXPECT_EQ(first.Looper(), looper);

    struct Case {
        BHandler* handler;
        BHandler* expected;
    } cases[] = {{&first, &first}, {nullptr, &preferred}, {looper, looper}};
    looper->Run();
    // A null handler stands for the preferred one, while naming the looper itself bypasses the
    // preferred handler.
    for (const Case& c : cases) ASSERT_EQ(looper->PostMessage(kMsgTick, c.handler), B_OK);
    EXPECT_EQ(looper->PostMessage(kMsgTick, &loose), B_MISMATCHED_VALUES);
    ASSERT_TRUE(record.WaitForCount(3));

    // A message for a handler that leaves before it is handled is dropped.
    ASSERT_TRUE(looper->Lock());
    ASSERT_EQ(looper->PostMessage(kMsgOther, &first), B_OK);
    looper->RemoveHandler(&first);
    EXPECT_EQ(first.Looper(), nullptr);
    looper->Unlock();

    // Its fields are written in the looper's thread and read by the test only after the latch has
    // opened.
    struct Probe : BHandler {
        Latch done;
        bool locked = false;
        bool current = false;
        void MessageReceived(BMessage* message) override {
            // find_thread(nullptr) is the calling thread, so this asks whether the thread running
            // the handler is the one that holds the lock.
            locked = Looper()->IsLocked() && Looper()->LockingThread() == find_thread(nullptr);
            current = Looper()->CurrentMessage() == message;
            done.Open();
        }
    } probe;
    ASSERT_TRUE(looper->Lock());
    looper->AddHandler(&probe);
    looper->Unlock();
    // Posted behind the message for the removed handler, so once the probe has run that one has
    // been passed over, and the count of three below is final.
    ASSERT_EQ(looper->PostMessage(kMsgTick, &probe), B_OK);
    probe.done.Wait();
    EXPECT_TRUE(probe.locked);
    EXPECT_TRUE(probe.current);

    auto entries = record.Entries();
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(entries[i].handler, cases[i].expected) << i;
    // The handlers live on the stack, so the remaining two are detached before Quit, under the
    // same hold of the lock.
    ASSERT_TRUE(looper->Lock());
    looper->RemoveHandler(&probe);
    looper->RemoveHandler(&preferred);
    looper->Quit();
}

TEST(Looper, OneThreadTakesTheLockTwiceWhileOthersTimeOut) {
    Record record;
    auto* looper = new RecordingLooper(record);
    looper->Run();
    ASSERT_TRUE(looper->Lock());
    ASSERT_TRUE(looper->Lock());
    EXPECT_EQ(looper->CountLocks(), 2);
    EXPECT_TRUE(looper->IsLocked());
    EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));

    struct Other {
        BLooper* looper;
        // Each result starts with a value the test does not expect, so a step that did not run
        // shows up as a failure.
        status_t tryOnce = B_ERROR, withTimeout = B_ERROR;
        bool sawLocked = true;
        void operator()() {
            // IsLocked answers for the calling thread, so it is false here although the test
            // thread holds the lock twice.
            sawLocked = looper->IsLocked();
            tryOnce = looper->LockWithTimeout(0);
            // Time-outs are in microseconds, so this attempt waits for 20 ms, where the one before
            // does not wait at all.
            withTimeout = looper->LockWithTimeout(20000);
        }
    } other{looper};
    wait_for_thread(StartThread(&other), nullptr);
    EXPECT_FALSE(other.sawLocked);
    EXPECT_EQ(other.tryOnce, B_TIMED_OUT);
    EXPECT_EQ(other.withTimeout, B_TIMED_OUT);

    looper->Unlock();
    EXPECT_TRUE(looper->IsLocked()) << "one Unlock must leave the second hold";
    looper->Unlock();
    // -1 means that no thread holds the lock.
    EXPECT_EQ(looper->LockingThread(), -1);

    struct Taker {
        BLooper* looper;
        status_t status = B_ERROR;
        void operator()() {
            status = looper->LockWithTimeout(B_INFINITE_TIMEOUT);
            // Gives the lock back before the thread ends, since QuitLooper needs it next.
            looper->Unlock();
        }
    } taker{looper};
    wait_for_thread(StartThread(&taker), nullptr);
    EXPECT_EQ(taker.status, B_OK);
    QuitLooper(looper);
}

// The kill races the thread's way into the lock wait; repeating it lets it land both before
// and during the wait.
TEST(Looper, KillEndsAThreadWaitingForALockAndLeavesNoLockHeld) {
    Record record;
    auto* contended = new RecordingLooper(record, "contended");
    auto* held = new RecordingLooper(record, "held");
    contended->Run();
    held->Run();
    // Held through all rounds, so a waiter can never get this lock and leaves its wait only
    // through the kill.
    ASSERT_TRUE(contended->Lock());

    struct Waiter {
        BLooper* contended;
        BLooper* held;
        Latch holding;
        bool gotLock = false;
        void operator()() {
            BAutolock guard(held);
            // Opened only once the first lock is held, so the kill always hits a thread that has a
            // lock to give up.
            holding.Open();
            gotLock = contended->Lock();
        }
    };
    for (int round = 0; round < 20; round++) {
        Waiter waiter{contended, held, {}, false};
        thread_id thread = StartThread(&waiter);
        waiter.holding.Wait();
        ASSERT_EQ(kill_thread(thread), B_OK);
        // Starts as the status of a normal end, so B_INTERRUPTED must have come from the killed
        // thread.
        status_t result = B_OK;
        ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
        EXPECT_EQ(result, B_INTERRUPTED);
        EXPECT_FALSE(waiter.gotLock);
        // The killed thread's hold on this looper must be gone, while the test thread's single
        // hold on the contended one is unchanged.
        EXPECT_EQ(held->LockingThread(), -1);
        EXPECT_EQ(held->CountLocks(), 0);
        EXPECT_EQ(contended->LockingThread(), find_thread(nullptr));
        EXPECT_EQ(contended->CountLocks(), 1);
    }
    // This thread still has the contended looper locked and can quit it directly; the other one
    // has to be locked first.
    contended->Quit();
    QuitLooper(held);
}

TEST(Looper, QuitFromAnotherThreadHandlesEarlierMessagesThenDeletes) {
    Record record;
    auto* looper = new RecordingLooper(record);
    BMessenger messenger(looper);
    // Posted before Run, so all of them are in the queue ahead of the quit.
    for (int i = 0; i < 50; i++) looper->PostMessage(kMsgTick);
    looper->Run();
    EXPECT_TRUE(messenger.IsValid());
    QuitLooper(looper);

    EXPECT_TRUE(record.WaitForDeletion());
    EXPECT_EQ(record.Entries().size(), 50u);
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_FALSE(messenger.LockTarget());
    // Starts as the stale address, which is never followed, to show that Target resets it to null.
    BLooper* target = looper;
    EXPECT_EQ(messenger.Target(&target), nullptr);
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(messenger.SendMessage(kMsgTick), B_BAD_PORT_ID);
}

// A thread that takes the lock while another thread's Quit waits for the loop to end (a worker or
// the bubble help locking a window that the quit sequence quits) has the looper until it
// unlocks: the looper is deleted only once the quitting thread holds the lock again.
TEST(Looper, AThreadThatLocksDuringAnotherThreadsQuitKeepsTheLooperUntilItUnlocks) {
    // Lives outside the looper so that it can still be read after the deletion. The plain
    // aliveWhileHeld is read only after the holder thread has been waited for.
    struct State {
        BLooper* looper = nullptr;
        thread_id loop = -1;
        Latch unlocked, taken;
        std::atomic<bool> deleted = false;
        std::atomic<thread_id> holderAtDeletion = -1;
        bool aliveWhileHeld = false;
    } state;
    struct HandingOver : BLooper {
        explicit HandingOver(State& state) : fState(state) {}
        // Lets the lock go in the middle of the message, so the holder has it while the loop ends.
        void MessageReceived(BMessage*) override {
            // The loop dispatches with the lock held, so it has to be released here before the
            // holder can take it. Waiting for taken then keeps the message from ending before the
            // holder owns the lock.
            Unlock();
            fState.unlocked.Open();
            fState.taken.Wait();
        }
        ~HandingOver() override {
            // Records who holds the lock at the moment of deletion; the test expects the thread
            // that called Quit.
            fState.holderAtDeletion = LockingThread();
            fState.deleted = true;
        }
        State& fState;
    };
    auto holder = [&state] {
        state.unlocked.Wait();
        // Goes through a messenger because LockTarget can report a looper that is gone, and on
        // success leaves it locked for this thread.
        if (!BMessenger(state.looper).LockTarget()) return;
        state.taken.Open();
        // Ended, or already collected by the quitting thread.
        wait_for_thread(state.loop, nullptr);
        state.aliveWhileHeld = !state.deleted;
        // If the looper had been deleted in spite of the hold, the pointer would be stale, so it
        // is unlocked only while alive.
        if (state.aliveWhileHeld) state.looper->Unlock();
    };
    state.looper = new HandingOver(state);
    // Both fields are set before the holder starts, so it can read them without further
    // synchronization.
    state.loop = state.looper->Run();
    thread_id holding = StartThread(&holder);
    // The lock is held from before the post into Quit, so the message is dispatched, and the lock
    // handed over, only while Quit is waiting.
    ASSERT_TRUE(state.looper->Lock());
    ASSERT_EQ(state.looper->PostMessage(kMsgTick), B_OK);
    state.looper->Quit();

    // Checked without a wait: when Quit returns in another thread, the looper must already be
    // deleted.
    EXPECT_TRUE(state.deleted);
    EXPECT_EQ(state.holderAtDeletion, find_thread(nullptr));
    ASSERT_EQ(wait_for_thread(holding, nullptr), B_OK);
    EXPECT_TRUE(state.aliveWhileHeld);
}

// A quit request that is still queued when another thread quits the looper is handled first, and
// its Quit, in the looper's own thread, leaves the deleting to the other thread's.
TEST(Looper, AQuitRequestAheadOfAnotherThreadsQuitDeletesTheLooperOnce) {
    Record record;
    auto* looper = new RecordingLooper(record);
    looper->Run();
    // Keeps the loop from handling the quit request before this thread is inside Quit, so that
    // both quits meet.
    ASSERT_TRUE(looper->Lock());
    ASSERT_EQ(looper->PostMessage(B_QUIT_REQUESTED), B_OK);
    looper->Quit();
    EXPECT_TRUE(record.WaitForDeletion());
    // The deleted flag would look the same after a second destructor call; only the counter tells
    // one from two.
    EXPECT_EQ(record.Deletions(), 1);
}

TEST(Looper, QuitRequestedDecidesWhetherTheLooperQuits) {
    Record record;
    auto* looper = new RecordingLooper(record);
    looper->allowQuit = false;
    looper->Run();
    BMessenger messenger(looper);
    BMessage reply;
    // Waits for the looper's answer, whose "result" field carries what QuitRequested returned. The
    // variable holding it starts with the opposite value each time.
    ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
    bool result = true;
    EXPECT_EQ(reply.FindBool("result", &result), B_OK);
    EXPECT_FALSE(result);
    EXPECT_TRUE(messenger.IsValid());
    // Still running: it handles what comes next.
    ASSERT_EQ(looper->PostMessage(kMsgTick), B_OK);
    ASSERT_TRUE(record.WaitForCount(1));

    looper->allowQuit = true;
    ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
    EXPECT_EQ(reply.FindBool("result", &result), B_OK);
    EXPECT_TRUE(result);
    // The reply can arrive before the looper is gone, so the messenger is checked only after the
    // deletion.
    EXPECT_TRUE(record.WaitForDeletion());
    EXPECT_FALSE(messenger.IsValid());
}

TEST(Looper, QuitInItsOwnThreadEndsAfterTheCurrentMessageAndDropsTheRest) {
    // Marks an entry that reports the two PostMessage results, using the sender and sequence
    // fields to carry them.
    constexpr uint32 kMsgStatus = FourCC("stat");
    struct Quitter : RecordingLooper {
        Quitter(Record& record) : RecordingLooper(record), fRecord(record) {}
        void MessageReceived(BMessage* message) override {
            // The base class records the message first, which makes the tick entry 0 and the
            // status entry 1.
            RecordingLooper::MessageReceived(message);
            if (message->what != kMsgTick) return;
            status_t queued = PostMessage(kMsgOther);
            // The lock is already held during dispatch. In the looper's own thread Quit returns,
            // so the code below still runs on a live object, but further posts are refused.
            Quit();
            status_t refused = PostMessage(kMsgOther);
            // Still alive here: the looper goes once this message is done.
            fRecord.Add({kMsgStatus, this, queued, refused});
        }
        Record& fRecord;
    };
    Record record;
    auto* looper = new Quitter(record);
    looper->Run();
    ASSERT_EQ(looper->PostMessage(kMsgTick), B_OK);
    EXPECT_TRUE(record.WaitForDeletion());
    auto entries = record.Entries();
    // The base class would have recorded kMsgOther as a third entry had it been handled.
    ASSERT_EQ(entries.size(), 2u) << "the message queued before Quit must not be handled";
    EXPECT_EQ(entries[0].what, kMsgTick);
    EXPECT_EQ(entries[1].what, kMsgStatus);
    EXPECT_EQ(entries[1].sender, B_OK);
    EXPECT_EQ(entries[1].sequence, B_BAD_PORT_ID);
}
