// The application tests' main: the main thread becomes the GUI thread and runs Qt's loop on the
// offscreen platform, while the tests run on a thread of their own and run the application
// there. Each run gets its own HOME and XDG directories.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "GuiTestLoop.h"
#include "TestDirectories.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TestDirectories directories;
    testing::InitGoogleTest(&argc, argv);
    return RunTestsBesideGuiLoop();
}
