#include "CommandLine.h"

#include <string_view>

#include "BPath.h"
#include "FindDirectory.h"
#include "ProgramVersion.h"
#include "ToolkitArguments.h"

namespace {

constexpr char kUsage[] =
    "Usage: quillbeam [OPTION]...\n"
    "A desktop client for the Dayleaf web journal service.\n"
    "\n"
    "  --profile DIR   keep the settings, drafts, archive and remembered passwords in DIR,\n"
    "                  apart from the user's own (made when missing)\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "The options of Qt (-platform NAME, -display NAME, -style NAME, -reverse, ...) are\n"
    "passed on to it.\n";

constexpr std::string_view kProfileOption = "--profile";

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) : CommandLineVerdict("quillbeam") {
    _Parse(argc, argv);
}

void CommandLine::_Parse(int argc, const char* const* argv) {
    for (int i = 1; i < argc && ShouldRun(); i++) {
        const std::string_view word = argv[i];
        if (word == "--help") {
            Answer(kUsage);
        } else if (word == "--version") {
            Answer(std::string(kProgramName) + " " + kProgramVersion + "\n");
        } else if (word == kProfileOption) {
            if (i + 1 >= argc) return Refuse("option '--profile' needs a folder");
            fProfile = argv[++i];
            if (fProfile.empty()) return Refuse("option '--profile' needs a folder");
        } else if (word.starts_with(std::string(kProfileOption) + "=")) {
            fProfile = word.substr(kProfileOption.size() + 1);
            if (fProfile.empty()) return Refuse("option '--profile' needs a folder");
        } else if (int count = ToolkitArguments::Count(argv + i, argc - i); count > 0) {
            fToolkit.insert(fToolkit.end(), argv + i, argv + i + count);
            i += count - 1;
        } else if (word.starts_with("-")) {
            return Refuse("unrecognized option '" + std::string(word) + "'");
        } else {
            return Refuse("unexpected argument '" + std::string(word) + "'");
        }
    }
}

bool CommandLine::Apply() {
    ToolkitArguments::Set(fToolkit);
    if (fProfile.empty()) return true;
    BPath settings;
    status_t status = set_profile_directory(fProfile.c_str());
    if (status == B_OK) status = find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true);
    if (status == B_OK) return true;
    Stop(Program() + ": the profile folder '" + fProfile +
             "' cannot be used: " + status_description(status) + "\n",
         1);
    return false;
}
