// The seam between BApplication and a GUI toolkit that must own the process's main thread.
// The interface layer registers a factory with BApplication::SetMainThreadLoopFactory (from a
// static initialiser, say); BApplication's constructor then makes the loop in the main thread.
// Without a factory, Run simply waits in the main thread for the application looper to end.
#pragma once

class MainThreadLoop {
public:
    virtual ~MainThreadLoop() = default;

    // Runs in the main thread, called by BApplication::Run once the application thread has
    // started (ReadyToRun may already be running there); returns after Quit.
    virtual void Run() = 0;
    // Called once, in the application thread, after the application's loop has ended and every
    // window has been quit. Must not wait for the main thread: it only asks Run to return. It may
    // come before Run has begun; Run then returns at once.
    virtual void Quit() = 0;
};
