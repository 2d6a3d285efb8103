// Runs an application on a thread of the test's, as the main thread would, and returns once the
// application runs. Messengers reach an application only while its Run runs, so a control aimed
// at it that is clicked before then loses its message, and a scripting query to it finds nobody.
#pragma once

#include <gtest/gtest.h>

#include <thread>

#include "BApplication.h"
#include "InterfaceTestSupport.h"

class ApplicationThread {
public:
    explicit ApplicationThread(BApplication* app) : fApp(app), fThread([app] { app->Run(); }) {
        // Launching ends once ReadyToRun, the first message of a running application, is done.
        EXPECT_TRUE(WaitUntil([app] { return !app->IsLaunching(); }))
            << "the application never ran";
    }
    ~ApplicationThread() { Quit(); }
    ApplicationThread(const ApplicationThread&) = delete;
    ApplicationThread& operator=(const ApplicationThread&) = delete;

    // Asks the application to quit and waits until its Run has returned; the application must
    // agree to quit.
    void Quit() {
        if (!fThread.joinable()) return;
        fApp->PostMessage(B_QUIT_REQUESTED);
        fThread.join();
    }

private:
    BApplication* fApp;
    std::thread fThread;
};
