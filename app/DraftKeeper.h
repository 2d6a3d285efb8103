// Keeps the logged-on user's draft on disk while they write. The writer's thread hands over
// every change of the subject and the entry text, the application thread the post options; a
// thread of the keeper's own, "DraftKeeper", writes the latest whole draft once the delay has
// passed since the first change not yet written. Typing therefore never waits for the disk, and
// the file is never more than the delay and one write behind. A draft with nothing typed is
// written as no file at all.
//
// File work is serialised: a write, a removal, a flush and an open never overlap, and each
// takes its copy of the draft as it starts. A write that fails is reported once to the listener
// (with its error), and once more (with B_OK) when a write succeeds again; the listener runs on
// whichever thread wrote, with no lock of the keeper's but the file lock held, so it must only
// post a message. A draft file that cannot be used is reported on standard error when Open
// meets it (once for one that cannot be moved aside and so is met again).
//
// Threads: SetEntry from any thread; the rest from one thread at a time (the application's).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Draft.h"
#include "DraftStore.h"
#include "OS.h"

class DraftKeeper {
public:
    using Listener = std::function<void(status_t status)>;

    DraftKeeper(DraftStore store, std::chrono::milliseconds delay, Listener listener);
    // Writes what is pending, then ends the keeper's thread.
    ~DraftKeeper();
    DraftKeeper(const DraftKeeper&) = delete;
    DraftKeeper& operator=(const DraftKeeper&) = delete;

    // Starts keeping user's drafts, after writing what was pending for the one before. B_OK
    // when user has a draft on disk, which stored gets and which is then what is kept; else
    // what DraftStore::Read said, and nothing is kept until the next change.
    // A draft that could not be used and was moved aside gives asidePath its new path ("" for
    // none).
    status_t Open(const std::string& user, Draft* stored, std::string* asidePath = nullptr);
    // Why Open could not use a draft, for a sentence "the draft ...": "is damaged", ...
    static const char* Reason(status_t status);
    // Writes what is pending and keeps nothing more until the next Open.
    void Close();

    // The writer's subject and entry text as they are now; nothing while no user is open.
    void SetEntry(const char* subject, const char* text);
    // The post options as they are now; nothing while no user is open.
    void SetOptions(const PostOptions& options);
    // The entry was posted or cleared: the subject and the text are emptied, and the file goes
    // at once, on the keeper's thread.
    void Remove();
    // Writes what is pending now, on the calling thread, and returns that write's result (B_OK
    // when nothing was pending). After a write that failed, the kept draft is written again
    // even when nothing changed since, so B_OK means the latest draft is on disk.
    status_t Flush();

    const DraftStore& Store() const { return fStore; }

private:
    static int32 _Run(void* keeper);
    void _Loop();
    // Marks the kept draft changed; fMutex is held.
    void _Changed(std::chrono::steady_clock::time_point due);
    // Writes the pending draft, if any; fFileMutex is held.
    status_t _WritePending();
    // fFileMutex is held.
    void _Report(status_t status);

    const DraftStore fStore;
    const std::chrono::milliseconds fDelay;
    const Listener fListener;
    thread_id fThread = -1;

    // Held for the whole of each file operation and its report, so writes and reports keep
    // their order; fMutex is taken inside it, never the other way round.
    std::mutex fFileMutex;
    bool fFailing = false;
    // Damaged drafts that stayed where they were, already reported.
    std::set<std::string> fReported;

    // A leaf: nothing else is taken or called while it is held.
    std::mutex fMutex;
    std::condition_variable fWake;
    std::optional<std::string> fUser;
    Draft fDraft;
    bool fDirty = false;
    std::chrono::steady_clock::time_point fDue;
    bool fQuitting = false;
};
