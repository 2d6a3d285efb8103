// A scratch directory for the current test process whose file system keeps user extended
// attributes: the test's own temporary root when it does, else a directory in the build tree.
#pragma once

#include <string>

// Creates a fresh, empty directory on each call.
std::string AttributeDirectory();
