// The main-thread loop that the interface layer gives BApplication: Run runs Qt's event loop on
// the GUI thread until the application has quit. When the GUI thread is another thread already
// (a test program's main runs it), Run only waits for Quit.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "MainThreadLoop.h"

class InterfaceLoop : public MainThreadLoop {
public:
    // Made by BApplication's constructor; in the process's main thread, it starts the GUI.
    InterfaceLoop();
    static std::unique_ptr<MainThreadLoop> Make();

    void Run() override;
    void Quit() override;

private:
    std::mutex fMutex;
    std::condition_variable fQuitted;
    bool fQuit = false;
    bool fLooping = false;
};
