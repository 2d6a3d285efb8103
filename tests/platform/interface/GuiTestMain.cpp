// The main of GUI test programs: the main thread becomes the GUI thread and runs Qt's loop,
// while the tests run on a thread of their own, like the program's loopers. Qt's offscreen
// platform shows the windows: one 1024 x 768 screen, and no window frames, so that a window's
// frame is where it was put. Each run gets its own HOME and XDG directories.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <fstream>
#include <string>

#include "GuiTestLoop.h"
#include "TestDirectories.h"

int main(int argc, char** argv) {
    TestDirectories directories;
    std::string config = directories.Root() + "/offscreen.json";
    std::ofstream(config) << R"({"windowFrameMargins": false, "screens": [)"
                          << R"({"name": "main", "x": 0, "y": 0, "width": 1024, "height": 768}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int result = RunTestsBesideGuiLoop();
    // Qt's font and image caches go with the application.
    delete QCoreApplication::instance();
    return result;
}
