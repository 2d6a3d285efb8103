/*
 * Turns the calling thread into the GUI thread and joins the test thread before returning its
 * result.
 */
#include "GuiTestLoop.h"

#include <gtest/gtest.h>

#include <thread>

#include "GuiThread.h"

int RunTestsBesideGuiLoop() {
    GuiThread::Start();
    int result = 1;
    std::thread tests([&result] {
        result = RUN_ALL_TESTS();
        GuiThread::StopLoop();
    });
    GuiThread::Loop();
    tests.join();
    return result;
}
