// What the program's command line asks for: its own options (--help, --version, --profile DIR)
// and the GUI toolkit's (-platform NAME, -style NAME, ...), which go on to the toolkit untouched.
// Anything else is a usage error, told in the GNU way, with exit status 2.
#pragma once

#include <string>
#include <vector>

#include "CommandLineVerdict.h"

class CommandLine : public CommandLineVerdict {
public:
    CommandLine(int argc, const char* const* argv);

    // The profile folder given, "" for none.
    const std::string& Profile() const { return fProfile; }
    const std::vector<std::string>& ToolkitOptions() const { return fToolkit; }

    // Gives the profile and the toolkit's options to the platform, before the application is
    // made. False, with Errors and ExitStatus set, when the profile cannot be used.
    bool Apply();

private:
    void _Parse(int argc, const char* const* argv);

    std::string fProfile;
    std::vector<std::string> fToolkit;
};
