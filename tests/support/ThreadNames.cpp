/*
 * Counts threads by reading their comm files under /proc/self/task, and waits by counting again
 * each millisecond.
 */
#include "ThreadNames.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

int CountThreadsNamed(const std::string& name) {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        // A thread that ends after being listed has no readable comm file and is not counted. The
        // kernel keeps 15 characters of a name, so a longer one never matches.
        std::ifstream comm(task.path() / "comm");
        std::string shown;
        if (std::getline(comm, shown) && shown == name) count++;
    }
    return count;
}

bool WaitForNoThreadNamed(const std::string& name) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (CountThreadsNamed(name) > 0) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
