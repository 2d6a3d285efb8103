// Gives a test process a home of its own: HOME and the XDG directories point into a fresh
// temporary directory that is removed when the process ends, so test programs can run in
// parallel and never touch the real user's files. Called once, from main, before any test.
#pragma once

#include <string>

class TestDirectories {
public:
    TestDirectories();
    ~TestDirectories();
    TestDirectories(const TestDirectories&) = delete;
    TestDirectories& operator=(const TestDirectories&) = delete;

    const std::string& Root() const { return fRoot; }
    // The process-wide instance made by main.
    static const TestDirectories& Current();

private:
    std::string fRoot;
};
