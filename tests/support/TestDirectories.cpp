/*
 * Gives a test process a temporary tree of its own and points HOME and the XDG variables into it,
 * so that code looking them up stays inside. The constructor publishes the object through sCurrent
 * once the tree is complete. Current throws while that pointer is null, and the destructor clears
 * it before removing the tree.
 */
#include "TestDirectories.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace {
const TestDirectories* sCurrent = nullptr;
}

TestDirectories::TestDirectories() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qb-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern names the real folder only after
    // this call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    fRoot = pattern;
    for (const char* sub : {"home", "config", "data", "state", "cache", "runtime"})
        std::filesystem::create_directories(fRoot + "/" + sub);
    std::filesystem::permissions(fRoot + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (fRoot + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (fRoot + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (fRoot + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (fRoot + "/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (fRoot + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (fRoot + "/runtime").c_str(), 1);
    sCurrent = this;
}

TestDirectories::~TestDirectories() {
    sCurrent = nullptr;
    // With an error code remove_all reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(fRoot, ignored);
}

const TestDirectories& TestDirectories::Current() {
    if (sCurrent == nullptr) throw std::logic_error("no TestDirectories in this process");
    return *sCurrent;
}
