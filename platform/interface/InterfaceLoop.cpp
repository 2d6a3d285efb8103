/*
 * Run blocks until Quit, in Qt's loop on the GUI thread or on a condition variable elsewhere; one
 * mutex guards both flags.
 */
#include "InterfaceLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "GuiThread.h"

namespace {
bool IsMainThread() { return syscall(SYS_gettid) == getpid(); }
}  // namespace

InterfaceLoop::InterfaceLoop() {
    if (!GuiThread::IsStarted() && IsMainThread()) GuiThread::Start();
}

std::unique_ptr<MainThreadLoop> InterfaceLoop::Make() { return std::make_unique<InterfaceLoop>(); }

void InterfaceLoop::Run() {
    if (!GuiThread::IsStarted() && IsMainThread()) GuiThread::Start();
    std::unique_lock lock(fMutex);
    if (fQuit) return;
    if (!GuiThread::IsCurrent()) {
        fQuitted.wait(lock, [this] { return fQuit; });
        return;
    }
    // Set before the mutex is released, so a Quit arriving before Loop is entered still calls
    // StopLoop, whose recorded request makes Loop return at once.
    fLooping = true;
    lock.unlock();
    GuiThread::Loop();
    lock.lock();
    fLooping = false;
}

void InterfaceLoop::Quit() {
    std::lock_guard lock(fMutex);
    fQuit = true;
    fQuitted.notify_all();
    if (fLooping) GuiThread::StopLoop();
}
