// Helpers for the interface tests: a record of the what-codes a looper received, waited on from
// the test thread, and a wait for any condition.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "BMessage.h"
#include "GuiThread.h"
#include "OS.h"

// Polls a condition until it holds; false after a generous limit, so a broken build fails
// instead of hanging.
inline bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 10000; ++i) {
        if (condition()) return true;
        snooze(1000);
    }
    return condition();
}

// Keeps the GUI thread busy with one task until Release (or a generous limit), so a test can
// show that something finishes without the GUI thread: Released tells whether Release came
// before the limit, which it cannot when the work in between waits for the GUI thread.
class GuiThreadHold {
public:
    GuiThreadHold() {
        GuiThread::Post([this] {
            std::unique_lock lock(fMutex);
            fHolding = true;
            fChanged.notify_all();
            fReleasedInTime =
                fChanged.wait_for(lock, std::chrono::seconds(5), [this] { return fReleased; });
            fDone = true;
            fChanged.notify_all();
        });
        std::unique_lock lock(fMutex);
        fChanged.wait_for(lock, std::chrono::seconds(10), [this] { return fHolding; });
    }
    ~GuiThreadHold() { Release(); }

    void Release() {
        std::unique_lock lock(fMutex);
        fReleased = true;
        fChanged.notify_all();
        fChanged.wait(lock, [this] { return fDone || !fHolding; });
    }
    bool Released() {
        Release();
        std::lock_guard lock(fMutex);
        return fReleasedInTime;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fHolding = false, fReleased = false, fReleasedInTime = false, fDone = false;
};

// The four characters of a what-code, for readable failures.
inline std::string Code(uint32 what) {
    std::string code(4, ' ');
    for (int i = 0; i < 4; ++i) code[size_t(i)] = char((what >> (8 * (3 - i))) & 0xff);
    return code;
}

// What a looper received, in order, written by its thread and read by the test.
class MessageLog {
public:
    void Add(const BMessage* message) {
        std::lock_guard lock(fMutex);
        fCodes.push_back(Code(message->what));
        fMessages.push_back(*message);
        fChanged.notify_all();
    }
    void Add(const std::string& event) {
        std::lock_guard lock(fMutex);
        fCodes.push_back(event);
        fMessages.emplace_back();
        fChanged.notify_all();
    }
    // Waits until count entries have arrived; returns them all.
    std::vector<std::string> WaitFor(size_t count) {
        std::unique_lock lock(fMutex);
        fChanged.wait_for(lock, std::chrono::seconds(10), [&] { return fCodes.size() >= count; });
        return fCodes;
    }
    std::vector<std::string> Codes() {
        std::lock_guard lock(fMutex);
        return fCodes;
    }
    BMessage MessageAt(size_t index) {
        std::lock_guard lock(fMutex);
        return index < fMessages.size() ? fMessages[index] : BMessage();
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<std::string> fCodes;
    std::vector<BMessage> fMessages;
};
