// How a GUI benchmark runs: Qt's loop on the main thread (offscreen unless QT_QPA_PLATFORM says
// otherwise), an application looper on a thread of its own, and the measurement on another,
// after which everything ends and the measurement's result is the program's exit status.
#pragma once

#include <cstdlib>
#include <functional>
#include <thread>

#include "BApplication.h"
#include "GuiThread.h"

inline int RunGuiBenchmark(const char* signature, const std::function<int()>& measure) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    GuiThread::Start();
    BApplication app(signature);
    std::thread appThread([&app] { app.Run(); });
    int result = 1;
    std::thread bench([&] {
        result = measure();
        app.PostMessage(B_QUIT_REQUESTED);
        appThread.join();
        GuiThread::StopLoop();
    });
    GuiThread::Loop();
    bench.join();
    return result;
}
