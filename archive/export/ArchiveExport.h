// Exports journals of an archive into a new folder in one format, reading through a connection
// of its own, so that the Archive window's searches and syncs go on meanwhile. One journal goes
// straight into the folder; several go into a folder each, named after the journal (an HTML site
// then gets an index of them).
//
// Threads: Run blocks for the whole export and is meant for a worker thread; progress is called
// on that thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "ExportFormat.h"
#include "SupportDefs.h"

struct ExportRequest {
    std::string archivePath;
    ExportFormat format = ExportFormat::kMarkdown;
    // The journals by name, "" for the user's own; none for every journal the archive holds.
    std::vector<std::string> journals;
    // The user's name, which names their own journal.
    std::string user;
    // The folder to make; its parent must exist.
    std::string target;
};

struct ExportResult {
    status_t status = B_OK;
    // Where the export went: the target, or the free name chosen beside it.
    std::string folder;
    int64 entries = 0;
};

class ArchiveExport {
public:
    // How many entries are written, of how many in all; now and then.
    using ProgressFunction = std::function<void(int64 written, int64 total)>;

    // B_CANCELED once cancel is raised, B_ENTRY_NOT_FOUND without an archive, B_NAME_NOT_FOUND
    // for a journal it holds no entry of; nothing is left at the target or beside it unless it
    // returns B_OK.
    static ExportResult Run(const ExportRequest& request, const std::atomic<bool>* cancel,
                            const ProgressFunction& progress);
};
