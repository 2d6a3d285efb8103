// "quillbeam --export": the archive of the user who logged on last (or --user) on the server of
// the settings, written in one format into a new folder, with no window made. Reads the
// settings file and the archive as they stand; the main thread runs it to the end.
#pragma once

#include "CommandLine.h"

class CommandLineExport {
public:
    // Writes "Exported N entries to FOLDER" on standard output and returns 0, or writes why not
    // on standard error and returns 1.
    static int Run(const CommandLine::ExportOptions& options);
};
