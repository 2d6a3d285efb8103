// The one application object: a looper with a thread of its own. Run() blocks the calling
// thread (the process's main thread) until the application quits; the application looper runs
// on another thread, the application thread. When the interface layer is linked, the main
// thread becomes the GUI thread meanwhile (MainThreadLoop.h). be_app is set from construction to
// destruction; be_app_messenger is valid only while Run is running (it is made once, in the
// constructor, so any thread may ask it IsValid at any time).
//
// Order: ReadyToRun is the first message the application thread handles, and IsLaunching is
// true until it has returned. B_QUIT_REQUESTED asks QuitRequested and quits on true;
// B_ABOUT_REQUESTED calls AboutRequested. When the loop ends, queued messages are dropped, every
// window still registered is locked and quit from the application thread, the main-thread loop
// is told to quit, and Run returns. The application object is not deleted by Quit.
#pragma once

#include <functional>
#include <memory>

#include "BLooper.h"
#include "BMessenger.h"
#include "MainThreadLoop.h"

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
    // The signature is a MIME type of the form "application/...". *error gets B_OK,
    // B_BAD_VALUE for a malformed signature, or B_ALREADY_RUNNING when another application
    // object exists (this one then never runs).
    explicit BApplication(const char* signature, status_t* error = nullptr);
    // With launch flags: B_SINGLE_LAUNCH and B_EXCLUSIVE_LAUNCH let one instance per settings
    // folder run (LaunchRoster). A second start asks the running instance to come forward (it
    // receives B_SILENT_RELAUNCH) and gets B_ALREADY_RUNNING here; it then never runs and makes
    // no GUI. The form without flags means B_SINGLE_LAUNCH, the default of this API. Without a
    // settings folder no instance check is made.
    BApplication(const char* signature, uint32 launchFlags, status_t* error = nullptr);
    ~BApplication() override;

    // Call once, from the main thread. Blocks until the application quits; returns the
    // application thread's id (or a negative status when it could not start).
    thread_id Run() override;
    // May be called from any thread, with or without the lock: ends the loop after the messages
    // already posted (from the application thread: after the current one). Never deletes.
    void Quit() override;
    // True by default.
    bool QuitRequested() override;
    // Run in the application thread.
    virtual void ReadyToRun();
    virtual void AboutRequested();
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;

    bool IsLaunching() const;
    status_t GetAppInfo(app_info* info) const;
    const char* Signature() const;
    // The program's name as people read it ("Quillbeam"), which windows without a title of
    // their own (the alerts) carry. Empty until set; set it before Run, which any thread may
    // then read it after.
    void SetDisplayName(const char* name);
    const char* DisplayName() const;

    // Runs hook on the posting thread each time a B_QUIT_REQUESTED is queued for the
    // application, before the application thread comes to it: the quit request waits behind
    // whatever that thread is doing, and the hook can cut that short (end the exchanges in
    // flight, say). The hook may run on any thread, the GUI thread included, also while or
    // after the application object is destroyed, so it holds what it needs itself and must not
    // block, lock a looper or post. Null removes it.
    void SetQuitRequestHook(std::function<void()> hook);

    // Windows, in creation order. Any thread may ask; a window may quit right after.
    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;

    // Makes the main-thread loop; registered by the interface layer before the application
    // object is constructed. Without one, Run waits for the application thread.
    using MainThreadLoopFactory = std::unique_ptr<MainThreadLoop> (*)();
    static void SetMainThreadLoopFactory(MainThreadLoopFactory factory);

private:
    // BWindow registers itself (as window and as looper) in its constructor, after its looper
    // part exists, and unregisters in its destructor.
    friend class BWindow;
    static void _RegisterWindow(BWindow* window, BLooper* looper);
    static void _UnregisterWindow(BWindow* window);
    // BAlert joins the windows only as Go shows it, and not at all once the application's quit
    // has begun for the calling thread: while the application thread answers a quit request
    // (for every other thread) and, once the application has quit, for every thread until the
    // application object is deleted. Nobody would answer it then: the quit sequence quits every
    // window it finds, and after it the GUI may have stopped.
    friend class BAlert;
    static bool _RegisterWindowUnlessQuitting(BWindow* window, BLooper* looper);
    static bool _IsQuitting();

    struct AppInternals;
    AppInternals* fAppInternals;

    void _LoopEnded();
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
