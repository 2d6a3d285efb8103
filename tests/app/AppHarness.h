// Runs a DLApplication as the program does, on a thread of the test's, and lets the test run
// code on the application thread, where the application's state may be read. A fresh settings
// directory per harness keeps starts apart; a restart keeps the same one.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "BAutolock.h"
#include "DLApplication.h"
#include "DLSettings.h"
#include "SettingsFile.h"
#include "TestDirectories.h"

// A one-shot signal between two threads.
class Signal {
public:
    void Raise() {
        std::lock_guard lock(fMutex);
        fRaised = true;
        fChanged.notify_all();
    }
    // False after the limit; after the usual minute only a hang explains that.
    bool Wait(std::chrono::milliseconds limit = std::chrono::minutes(1)) {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, limit, [this] { return fRaised; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fRaised = false;
};

class TestApplication : public DLApplication {
public:
    static constexpr uint32 kMsgRunTask = FourCC("tRUN");
    struct Task {
        std::function<void()> function;
        Signal done;
    };

    Signal ready;

    void ReadyToRun() override {
        DLApplication::ReadyToRun();
        ready.Raise();
    }
    void MessageReceived(BMessage* message) override {
        if (message->what != kMsgRunTask) return DLApplication::MessageReceived(message);
        Task* task = nullptr;
        message->FindPointer("task", reinterpret_cast<void**>(&task));
        task->function();
        task->done.Raise();
    }
};

class AppHarness {
public:
    // A new, empty settings directory, and a state directory beside it, for the starts that
    // follow.
    static std::string FreshConfigDirectory() {
        static int counter = 0;
        const std::string suffix = "-" + std::to_string(++counter);
        std::string dir = TestDirectories::Current().Root() + "/config" + suffix;
        std::string state = TestDirectories::Current().Root() + "/state" + suffix;
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(state);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        return dir;
    }
    static std::string SettingsPath() {
        return std::string(getenv("XDG_CONFIG_HOME")) + "/x-ZVK/Quillbeam-Client/Settings";
    }

    // Starts the application and waits until its start-up is done.
    void Start() {
        Launch();
        ASSERT_TRUE(fApp->ready.Wait());
    }
    // Starts the application without waiting for its start-up, for a test that holds it there.
    void Launch() {
        fApp = std::make_unique<TestApplication>();
        fEnded = std::make_unique<Signal>();
        fRunner = std::thread([app = fApp.get(), ended = fEnded.get()] {
            app->Run();
            ended->Raise();
        });
    }
    // Waits until the application has quit by itself (a signal, say) or after a quit request;
    // false after the limit.
    bool WaitForEnd(std::chrono::milliseconds limit = std::chrono::minutes(1)) {
        return fEnded->Wait(limit);
    }
    // Asks the application to quit, as its "Quit" items do, and waits until it has.
    void Quit() {
        if (!fApp) return;
        fApp->PostMessage(B_QUIT_REQUESTED);
        fRunner.join();
        fApp.reset();
    }
    ~AppHarness() { Quit(); }

    TestApplication* App() const { return fApp.get(); }
    void Post(BMessage* message) { ASSERT_EQ(fApp->PostMessage(message), B_OK); }
    void Post(uint32 what) { ASSERT_EQ(fApp->PostMessage(what), B_OK); }

    // Runs function on the application thread after everything posted before, and waits.
    void OnAppThread(std::function<void()> function) {
        TestApplication::Task task{std::move(function), {}};
        BMessage message(TestApplication::kMsgRunTask);
        message.AddPointer("task", &task);
        ASSERT_EQ(fApp->PostMessage(&message), B_OK);
        ASSERT_TRUE(task.done.Wait());
    }
    // Points the exchanges at a server on this machine, as the "server_host" setting does.
    void UseServer(uint16 port) {
        OnAppThread([&] {
            BAutolock lock(fApp->SettingsWindow());
            SettingsFile* store = fApp->SettingsWindow()->Settings();
            store->RemoveName("server_host");
            store->AddString("server_host", "127.0.0.1:" + std::to_string(port));
        });
    }
    // A copy of the settings store, taken on the application thread with the window locked.
    BMessage Settings() {
        BMessage copy;
        OnAppThread([&] {
            BAutolock lock(fApp->SettingsWindow());
            copy = *fApp->SettingsWindow()->Settings();
        });
        return copy;
    }

private:
    std::unique_ptr<TestApplication> fApp;
    std::unique_ptr<Signal> fEnded;
    std::thread fRunner;
};
