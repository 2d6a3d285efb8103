// The threads of this process by the names the kernel shows for them, for tests that check that
// a thread of a given name is running or has ended.
#pragma once

#include <string>

// How many threads of this process carry name.
int CountThreadsNamed(const std::string& name);
// Waits until none does; false after a minute.
bool WaitForNoThreadNamed(const std::string& name);
