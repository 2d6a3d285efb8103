// The main of the X server suite: starts a private Xvfb, points Qt's xcb platform at it, and then
// runs like the offscreen GUI tests' main: the main thread becomes the GUI thread and the tests
// run on a thread of their own. Ends with 77, a skip, when Xvfb is not installed.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <fstream>
#include <iterator>
#include <string>

#include "GuiTestLoop.h"
#include "TestDirectories.h"
#include "XvfbServer.h"

int main(int argc, char** argv) {
    TestDirectories directories;
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    std::string log = directories.Root() + "/xvfb.log";
    XvfbServer server(log);
    if (server.InitCheck() == B_ENTRY_NOT_FOUND) {
        printf("Xvfb is not installed: the X server suite is skipped.\n");
        return 77;
    }
    if (server.InitCheck() != B_OK) {
        fprintf(stderr, "Xvfb did not start (status %d):\n", int(server.InitCheck()));
        std::ifstream messages(log);
        fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(messages), {}).c_str());
        return 1;
    }
    printf("Xvfb on display %s\n", server.Display().c_str());
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    int result = RunTestsBesideGuiLoop();
    // The application goes while the server is still there to say goodbye to.
    delete QCoreApplication::instance();
    return result;
}
