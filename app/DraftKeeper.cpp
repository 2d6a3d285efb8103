/*
 * Changes update only the draft in memory and its due time; _WritePending later writes or removes
 * the file, called from the keeper's thread, Open, Close and Flush. fDirty links the two sides:
 * _Changed sets it and _WritePending clears it. Without an open user, changes are dropped.
 */
#include "DraftKeeper.h"

#include <cstdio>

const char* DraftKeeper::Reason(status_t status) {
    switch (status) {
        case B_BAD_DATA:
            return "is damaged";
        case B_UNSUPPORTED:
            return "was written by a newer version of Quillbeam";
        default:
            return "cannot be read";
    }
}

DraftKeeper::DraftKeeper(DraftStore store, std::chrono::milliseconds delay, Listener listener)
    : fStore(std::move(store)), fDelay(delay), fListener(std::move(listener)) {
    fThread = spawn_thread(&DraftKeeper::_Run, "DraftKeeper", B_NORMAL_PRIORITY, this);
    if (fThread >= 0) resume_thread(fThread);
}

DraftKeeper::~DraftKeeper() {
    {
        std::lock_guard lock(fMutex);
        fQuitting = true;
    }
    fWake.notify_all();
    if (fThread >= 0) {
        status_t result;
        wait_for_thread(fThread, &result);
    }
    // The loop returns without writing when told to quit, so the last change is written here, once
    // the thread has ended.
    Flush();
}

int32 DraftKeeper::_Run(void* keeper) {
    static_cast<DraftKeeper*>(keeper)->_Loop();
    return B_OK;
}

// Runs in the keeper's thread: sleeps until a change is due, then writes.
void DraftKeeper::_Loop() {
    std::unique_lock lock(fMutex);
    for (;;) {
        fWake.wait(lock, [this] { return fQuitting || fDirty; });
        if (fQuitting) return;
        // A change made meanwhile waits for the same moment as the first; a removal brings it
        // forward, so the moment is read again after every wake-up.
        if (std::chrono::steady_clock::now() < fDue) {
            fWake.wait_until(lock, fDue);
            continue;
        }
        // fFileMutex is the outer lock, so taking it with fMutex held could deadlock with Flush or
        // Open. _WritePending checks the state again after the gap.
        lock.unlock();
        {
            std::lock_guard file(fFileMutex);
            _WritePending();
        }
        lock.lock();
    }
}

status_t DraftKeeper::Open(const std::string& user, Draft* stored, std::string* asidePath) {
    std::lock_guard file(fFileMutex);
    // Has to run while fUser still names the earlier user, or that user's change would be filed
    // under the new name.
    _WritePending();
    std::string aside;
    Draft read;
    status_t status = fStore.Read(user, &read, &aside);
    if (status != B_OK && status != B_ENTRY_NOT_FOUND) {
        const std::string path = fStore.PathOf(user);
        // A file that could not be moved is met again at every log-on; it is reported once.
        if (!aside.empty())
            fprintf(stderr, "Quillbeam: the draft %s %s; it was moved to %s\n", path.c_str(),
                    Reason(status), aside.c_str());
        else if (fReported.insert(path).second)
            fprintf(stderr, "Quillbeam: the draft %s %s and could not be moved aside\n",
                    path.c_str(), Reason(status));
    }
    std::lock_guard lock(fMutex);
    fUser = user;
    // Copied rather than moved, because stored takes the contents of read just below.
    fDraft = status == B_OK ? read : Draft{};
    fDirty = false;
    if (status == B_OK) *stored = std::move(read);
    if (asidePath != nullptr) *asidePath = aside;
    return status;
}

void DraftKeeper::Close() {
    std::lock_guard file(fFileMutex);
    _WritePending();
    std::lock_guard lock(fMutex);
    fUser.reset();
    fDraft = Draft{};
    fDirty = false;
}

void DraftKeeper::SetEntry(const char* subject, const char* text) {
    std::lock_guard lock(fMutex);
    if (!fUser || (fDraft.subject == subject && fDraft.text == text)) return;
    // Assigning keeps the buffers, so a long entry costs one copy per change and no allocation.
    fDraft.subject.assign(subject);
    fDraft.text.assign(text);
    _Changed(std::chrono::steady_clock::now() + fDelay);
}

void DraftKeeper::SetOptions(const PostOptions& options) {
    std::lock_guard lock(fMutex);
    if (!fUser) return;
    fDraft.options = options;
    _Changed(std::chrono::steady_clock::now() + fDelay);
}

void DraftKeeper::Remove() {
    std::lock_guard lock(fMutex);
    if (!fUser) return;
    fDraft.subject.clear();
    fDraft.text.clear();
    _Changed(std::chrono::steady_clock::now());
}

void DraftKeeper::_Changed(std::chrono::steady_clock::time_point due) {
    // With a delay of 500 ms, a change at 0 is due at 500. Another at 200 would be due at 700 and
    // changes nothing; a Remove at 300 brings the moment forward to 300.
    if (fDirty && due >= fDue) return;
    fDirty = true;
    fDue = due;
    fWake.notify_all();
}

status_t DraftKeeper::Flush() {
    std::lock_guard file(fFileMutex);
    if (fFailing) {
        std::lock_guard lock(fMutex);
        // The failed write had already cleared fDirty; unless it is set again, _WritePending would
        // return B_OK with nothing written.
        fDirty = fUser.has_value();
    }
    return _WritePending();
}

status_t DraftKeeper::_WritePending() {
    std::string user;
    Draft draft;
    {
        std::lock_guard lock(fMutex);
        if (!fDirty || !fUser) return B_OK;
        user = *fUser;
        draft = fDraft;
        // Cleared before the write, so a change arriving during it sets the flag again and gets
        // its own write.
        fDirty = false;
    }
    status_t status = draft.IsEmpty() ? fStore.Remove(user) : fStore.Write(user, draft);
    _Report(status);
    return status;
}

void DraftKeeper::_Report(status_t status) {
    // Only a switch is told: the results B_OK, error, error, B_OK call the listener twice, with
    // the first error and the last B_OK.
    if ((status != B_OK) == fFailing) return;
    fFailing = status != B_OK;
    if (fListener) fListener(status);
}
