/*
 * Makes the directories before GoogleTest starts and keeps them until all tests have run.
 */
#include <gtest/gtest.h>

#include "TestDirectories.h"

int main(int argc, char** argv) {
    TestDirectories directories;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
