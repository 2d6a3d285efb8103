/*
 * Exports an archive from the command line: it settles the user and server from the options and
 * settings, fills an ExportRequest, and turns the result into one message and an exit code. A
 * profile must have been applied through CommandLine::Apply beforehand, so that the settings and
 * archive are looked for there.
 */
#include "CommandLineExport.h"

#include <cstdio>

#include "ArchiveExport.h"
#include "DLApplication.h"
#include "FindDirectory.h"
#include "ProgramVersion.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"

namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr, "quillbeam: %s\n", why.c_str());
    return 1;
}

std::string StringOr(const BMessage& settings, const char* key, const char* fallback) {
    const char* value = nullptr;
    // An empty string that is stored counts as found and is returned instead of the fallback.
    return settings.FindString(key, &value) == B_OK && value != nullptr ? value : fallback;
}

}  // namespace

int CommandLineExport::Run(const CommandLine::ExportOptions& options) {
    std::string folder;
    application_folder(kProgramSignature, &folder);
    SettingsFile settings("Settings", folder.c_str(), B_USER_SETTINGS_DIRECTORY);
    // No settings file yet: the defaults, as the program's first start has them.
    if (settings.InitCheck() == B_OK) settings.Load();
    const std::string user =
        options.user ? *options.user : StringOr(settings, SettingsKeys::kUsername, "");
    // Stops here because the user name is part of what selects the archive file.
    if (user.empty()) return Fail("no user name: give --user, or log on once in Quillbeam");
    const std::string host =
        StringOr(settings, SettingsKeys::kServerHost, SettingsKeys::kDefaultServerHost);
    bool secure = false;
    if (settings.FindBool(SettingsKeys::kServerSecure, &secure) != B_OK) secure = false;

    ExportRequest request;
    // User, host and secure flag must be the values the application uses in _OpenArchive, or the
    // path would name a different archive.
    request.archivePath = DLApplication::ArchivePath(user, host, secure);
    // _CheckExport has already limited the names, so the fallback matters only if the two lists of
    // formats differ.
    request.format = ExportFormatNamed(options.format).value_or(ExportFormat::kMarkdown);
    // The user's own journal goes by their name here, and by none in the archive.
    if (options.journal) request.journals = {*options.journal == user ? "" : *options.journal};
    request.user = user;
    request.target = options.folder;
    const ExportResult result = ArchiveExport::Run(request, nullptr, nullptr);
    if (result.status == B_ENTRY_NOT_FOUND)
        return Fail("there is no archive of " + user + " on " + host +
                    " yet: open the Archive in Quillbeam once to sync it");
    if (result.status == B_NAME_NOT_FOUND)
        return Fail("the archive of " + user + " on " + host +
                    " holds no entries of the journal '" + *options.journal + "'");
    if (result.status != B_OK)
        return Fail("cannot export to '" + options.folder +
                    "': " + status_description(result.status));
    // Prints the folder from the result, since a taken name gets a suffix such as "-2". The
    // singular is for exactly 1; zero reads "0 entries".
    std::printf("Exported %lld %s to %s\n", static_cast<long long>(result.entries),
                result.entries == 1 ? "entry" : "entries", result.folder.c_str());
    return 0;
}
