// The one application object: a looper with a thread of its own. Run() makes the calling
// thread (the process's main thread) the GUI thread when the interface layer is linked, and
// runs the application looper on another thread. be_app is valid from construction to
// destruction; be_app_messenger only while Run is running.
#pragma once

#include "BLooper.h"
#include "BMessenger.h"

class BWindow;

constexpr int32 B_SINGLE_LAUNCH = 0x0;
constexpr int32 B_MULTIPLE_LAUNCH = 0x1;
constexpr int32 B_EXCLUSIVE_LAUNCH = 0x2;

struct app_info {
    thread_id thread = -1;
    team_id team = -1;
    uint32 flags = 0;
    char signature[256] = {};
};

class BApplication : public BLooper {
public:
    explicit BApplication(const char* signature, status_t* error = nullptr);
    ~BApplication() override;

    // Blocks until the application quits; returns the application thread's id.
    thread_id Run() override;
    void Quit() override;
    bool QuitRequested() override;
    virtual void ReadyToRun();
    virtual void AboutRequested();
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;

    bool IsLaunching() const;
    status_t GetAppInfo(app_info* info) const;
    const char* Signature() const;

    // Windows, in creation order.
    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;

private:
    struct AppInternals;
    AppInternals* fAppInternals;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
