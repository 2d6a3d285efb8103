// What the program's command line asks for: its own options (--help, --version, --profile DIR,
// --export FORMAT DIR with --user NAME and --journal NAME) and the GUI toolkit's (-platform NAME,
// -style NAME, ...), which go on to the toolkit untouched. Anything else is a usage error, told
// in the GNU way, with exit status 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CommandLineVerdict.h"

class CommandLine : public CommandLineVerdict {
public:
    CommandLine(int argc, const char* const* argv);

    // An export of the archive without the GUI.
    struct ExportOptions {
        std::string format;  // "markdown", "json" or "html"
        std::string folder;
        std::optional<std::string> user;
        std::optional<std::string> journal;
    };

    // The profile folder given, "" for none.
    const std::string& Profile() const { return fProfile; }
    const std::vector<std::string>& ToolkitOptions() const { return fToolkit; }
    const std::optional<ExportOptions>& Export() const { return fExport; }

    // Gives the profile and the toolkit's options to the platform, before the application is
    // made. False, with Errors and ExitStatus set, when the profile cannot be used.
    bool Apply();

private:
    void _Parse(int argc, const char* const* argv);
    // Reads the value of the option at argv[*i] ("--user NAME" or "--user=NAME"), moving *i past
    // it; false, with the usage error told, when it has none.
    bool _OptionValue(int argc, const char* const* argv, int* i, const char* option,
                      const char* what, std::string* value);
    void _CheckExport();

    std::string fProfile;
    std::vector<std::string> fToolkit;
    std::optional<ExportOptions> fExport;
    std::optional<std::string> fUser;
    std::optional<std::string> fJournal;
};
