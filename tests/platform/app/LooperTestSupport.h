// Test helpers for loopers: a one-shot latch and a looper that records what it handles, both
// waited on through condition variables, never fixed sleeps.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "BLooper.h"
#include "BMessage.h"
#include "Latch.h"

// What a recording looper saw; it lives outside the looper so that it survives the looper.
struct Record {
    struct Entry {
        uint32 what;
        BHandler* handler;
        int32 sender;
        int32 sequence;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Entry> entries;
    bool deleted = false;
    int deletions = 0;

    void Add(const Entry& entry) {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
        changed.notify_all();
    }
    // Waits until count entries have arrived; false after a minute, which only a hang explains.
    bool WaitForCount(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1),
                                [&] { return entries.size() >= count; });
    }
    bool WaitForDeletion() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [&] { return deleted; });
    }
    int Deletions() {
        std::lock_guard lock(mutex);
        return deletions;
    }
    std::vector<Entry> Entries() {
        std::lock_guard lock(mutex);
        return entries;
    }
};

class RecordingHandler : public BHandler {
public:
    RecordingHandler(Record& record, const char* name = nullptr)
        : BHandler(name), fRecord(record) {}

    void MessageReceived(BMessage* message) override {
        int32 sender = -1, sequence = -1;
        message->FindInt32("sender", &sender);
        message->FindInt32("sequence", &sequence);
        fRecord.Add({message->what, this, sender, sequence});
    }

private:
    Record& fRecord;
};

class RecordingLooper : public BLooper {
public:
    explicit RecordingLooper(Record& record, const char* name = "recorder")
        : BLooper(name), fRecord(record) {}
    ~RecordingLooper() override {
        std::lock_guard lock(fRecord.mutex);
        fRecord.deleted = true;
        fRecord.deletions++;
        fRecord.changed.notify_all();
    }

    void MessageReceived(BMessage* message) override {
        int32 sender = -1, sequence = -1;
        message->FindInt32("sender", &sender);
        message->FindInt32("sequence", &sequence);
        fRecord.Add({message->what, this, sender, sequence});
    }

    std::atomic<bool> allowQuit = true;
    bool QuitRequested() override { return allowQuit; }

private:
    Record& fRecord;
};
