/*
 * Turns argv into members within the constructor, then lets Apply hand the results to the
 * platform. _Parse takes the words left to right and leaves rules that span several options to
 * _CheckExport, since options may come in any order. Errors and answers go through the base class,
 * whose ShouldRun decides whether parsing goes on.
 */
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
    "  --export FORMAT DIR\n"
    "                  write the archive into the new folder DIR as FORMAT (markdown, json\n"
    "                  or html) and exit, without windows; DIR-2, ... when DIR is taken\n"
    "  --user NAME     with --export: the archive of NAME (by default the user who logged\n"
    "                  on last)\n"
    "  --journal NAME  with --export: that journal only (by default every journal)\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "The options of Qt (-platform NAME, -display NAME, -style NAME, -reverse, ...) are\n"
    "passed on to it.\n";

constexpr std::string_view kProfileOption = "--profile";
// A name added here must also be known to ExportFormatNamed, because CommandLineExport writes
// markdown for a name that function does not recognize.
constexpr const char* kExportFormats[] = {"markdown", "json", "html"};

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) : CommandLineVerdict("quillbeam") {
    _Parse(argc, argv);
}

void CommandLine::_Parse(int argc, const char* const* argv) {
    for (int i = 1; i < argc && ShouldRun(); i++) {
        const std::string_view word = argv[i];
        std::string value;
        if (word == "--help") {
            Answer(kUsage);
        } else if (word == "--version") {
            Answer(std::string(kProgramName) + " " + kProgramVersion + "\n");
        } else if (word == kProfileOption || word.starts_with(std::string(kProfileOption) + "=")) {
            if (!_OptionValue(argc, argv, &i, "--profile", "a folder", &fProfile)) return;
        } else if (word == "--export") {
            // Both words must follow. For "quillbeam --export json out" argc is 4 and i is 1, so 3
            // >= 4 is false and the option stands; without "out" argc is 3 and it is refused.
            if (i + 2 >= argc) return Refuse("option '--export' needs a format and a folder");
            // The user and journal stay unset here, as their options may still follow;
            // _CheckExport fills them in.
            fExport = ExportOptions{argv[i + 1], argv[i + 2], {}, {}};
            i += 2;
        } else if (word == "--user" || word.starts_with("--user=")) {
            // Matching the whole word or the prefix with "=" keeps a longer word such as
            // "--username" from passing as this option.
            if (!_OptionValue(argc, argv, &i, "--user", "a name", &value)) return;
            fUser = value;
        } else if (word == "--journal" || word.starts_with("--journal=")) {
            if (!_OptionValue(argc, argv, &i, "--journal", "a name", &value)) return;
            fJournal = value;
        } else if (int count = ToolkitArguments::Count(argv + i, argc - i); count > 0) {
            // Count includes the option's own word. If it is 2 at i = 1, words 1 and 2 are copied,
            // i becomes 2 and the loop's increment moves on to 3. This branch must precede the
            // test for "-", which would refuse the toolkit's options.
            fToolkit.insert(fToolkit.end(), argv + i, argv + i + count);
            i += count - 1;
        } else if (word.starts_with("-")) {
            return Refuse("unrecognized option '" + std::string(word) + "'");
        } else {
            return Refuse("unexpected argument '" + std::string(word) + "'");
        }
    }
    if (ShouldRun()) _CheckExport();
}

bool CommandLine::_OptionValue(int argc, const char* const* argv, int* i, const char* option,
                               const char* what, std::string* value) {
    const std::string_view word = argv[*i];
    // The separate form takes the next word whatever it looks like, so "--user --help" names a
    // user "--help". In the joined form "--user=ann", the 6 characters of the option and the "="
    // are skipped, leaving "ann".
    if (word == option) {
        if (*i + 1 < argc) *value = argv[++*i];
    } else {
        *value = word.substr(std::string_view(option).size() + 1);
    }
    // Catches "--user=" and an empty argument alike.
    if (!value->empty()) return true;
    Refuse("option '" + std::string(option) + "' needs " + what);
    return false;
}

void CommandLine::_CheckExport() {
    if (!fExport) {
        if (fUser) return Refuse("option '--user' goes with '--export'");
        if (fJournal) return Refuse("option '--journal' goes with '--export'");
        return;
    }
    bool known = false;
    // The comparison is exact, so "JSON" is refused.
    for (const char* format : kExportFormats) known = known || fExport->format == format;
    if (!known)
        return Refuse("unknown export format '" + fExport->format + "' (markdown, json or html)");
    if (fExport->folder.empty()) return Refuse("option '--export' needs a folder");
    fExport->user = fUser;
    fExport->journal = fJournal;
}

bool CommandLine::Apply() {
    ToolkitArguments::Set(fToolkit);
    if (fProfile.empty()) return true;
    BPath settings;
    status_t status = set_profile_directory(fProfile.c_str());
    // Asking for the settings folder, and having it made, shows now whether the profile is usable,
    // before anything depends on it.
    if (status == B_OK) status = find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true);
    if (status == B_OK) return true;
    Stop(Program() + ": the profile folder '" + fProfile +
             "' cannot be used: " + status_description(status) + "\n",
         1);
    return false;
}
