// The browser a test's program opens addresses in: a script that writes its address into a pipe
// the test reads, so the test waits for the opening itself. Point BROWSER at Script() before any
// thread of the program may start a browser.
#pragma once

#include <string>

class StandInBrowser {
public:
    // The script and its pipe go into directory, which must exist.
    explicit StandInBrowser(const std::string& directory);
    ~StandInBrowser();
    StandInBrowser(const StandInBrowser&) = delete;
    StandInBrowser& operator=(const StandInBrowser&) = delete;

    const std::string& Script() const { return fScript; }

    // The address the browser was started on, once it has been; "" when it was not within
    // twenty seconds.
    std::string Opened();

private:
    std::string fPipe, fScript;
    std::string fRead;
    int fReader = -1;
};
