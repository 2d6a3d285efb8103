// What every GUI test program's main shares once it has chosen its Qt platform: the calling
// thread becomes the GUI thread and runs Qt's loop, while the tests run on a thread of their
// own, like the program's loopers. Call it once, from main, after InitGoogleTest.
#pragma once

// Returns what RUN_ALL_TESTS returned, once the tests are done and the loop has stopped.
int RunTestsBesideGuiLoop();
