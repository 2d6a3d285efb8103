/*
 * Writes the chosen journals of an archive into a temporary folder and gives that folder its final
 * name as the last step. Run builds one Export, which checks the journal names before making any
 * folder, then passes each journal's entries one at a time through an ExportWriter of the
 * requested format. The counts of written and total entries are shared by all journals, so
 * progress runs once across the whole export. An early return leaves the ExportFolder to its
 * destructor, which removes the unfinished files.
 */
#include "ArchiveExport.h"

#include <algorithm>

#include "ExportFolder.h"
#include "ExportNames.h"
#include "ExportWriter.h"
#include "ExportedEntry.h"
#include "HtmlSiteWriter.h"
#include "JournalArchive.h"
#include "OutputFile.h"

namespace {

// Progress is told after so many entries, and at the end.
constexpr int64 kProgressStep = 100;

struct JournalToWrite {
    std::string name;
    std::string title;
    std::string folder;  // in the export's folder; "" for the folder itself
};

// Holds references to the caller's request and progress function, so it must not outlive them; the
// temporary in ArchiveExport::Run ends with that statement.
class Export {
public:
    Export(const ExportRequest& request, const std::atomic<bool>* cancel,
           const ArchiveExport::ProgressFunction& progress)
        : fRequest(request), fCancel(cancel), fProgress(progress) {}

    ExportResult Run() {
        ExportResult result;
        result.status = _Run(&result.folder);
        result.entries = fWritten;
        if (result.status != B_OK) result.folder.clear();
        return result;
    }

private:
    status_t _Run(std::string* placed) {
        std::unique_ptr<JournalArchive> archive;
        std::vector<JournalToWrite> journals;
        status_t status = B_OK;
        if ((status = JournalArchive::OpenExisting(fRequest.archivePath, &archive)) != B_OK ||
            (status = _ChooseJournals(archive.get(), &journals)) != B_OK)
            return status;
        ExportFolder folder;
        if ((status = folder.Make(fRequest.target)) != B_OK) return status;
        for (const JournalToWrite& journal : journals)
            if ((status = _WriteJournal(archive.get(), journal, folder.Path())) != B_OK)
                return status;
        if (journals.size() > 1 && fRequest.format == ExportFormat::kHtml) {
            std::vector<HtmlSiteWriter::Journal> sites;
            for (const JournalToWrite& journal : journals)
                sites.push_back({journal.title, journal.folder});
            if ((status = HtmlSiteWriter::WriteJournalsIndex(folder.Path(), sites)) != B_OK)
                return status;
        }
        // Catches a cancel raised after the last entry was handed over, at the last point before
        // the folder gets its final name.
        if (_Cancelled()) return B_CANCELED;
        if (fProgress) fProgress(fWritten, fTotal);
        return folder.PutInPlace(placed);
    }

    status_t _ChooseJournals(JournalArchive* archive, std::vector<JournalToWrite>* journals) {
        std::vector<std::string> held;
        status_t status = archive->Journals(&held);
        if (status != B_OK) return status;
        std::vector<std::string> names = fRequest.journals.empty() ? held : fRequest.journals;
        // Journals lists those with entries, so a requested journal without any ends the export
        // here. With nothing requested and an empty archive, the loops do nothing and the result
        // is an empty folder.
        for (const std::string& name : names)
            if (std::find(held.begin(), held.end(), name) == held.end()) return B_NAME_NOT_FOUND;
        UniqueNames folders;
        for (const std::string& name : names) {
            JournalSyncState state;
            if ((status = archive->State(name, &state)) != B_OK) return status;
            // State's entries leave out those marked deleted, as EachEntry does, so the total
            // matches what gets written unless a sync changes the archive meanwhile.
            fTotal += state.entries;
            JournalToWrite journal{name, name.empty() ? fRequest.user : name, ""};
            if (journal.title.empty()) journal.title = "journal";
            // Built from the title, not the name, because the user's own journal has an empty
            // name.
            if (names.size() > 1) journal.folder = folders.Take(SafeName(journal.title));
            journals->push_back(std::move(journal));
        }
        return B_OK;
    }

    status_t _WriteJournal(JournalArchive* archive, const JournalToWrite& journal,
                           const std::string& exportFolder) {
        std::string folder = exportFolder;
        status_t status = B_OK;
        if (!journal.folder.empty()) {
            folder += "/" + journal.folder;
            if ((status = MakeFolder(folder)) != B_OK) return status;
        }
        std::unique_ptr<ExportWriter> writer = ExportWriter::Make(fRequest.format);
        if ((status = writer->Begin(folder, journal.title)) != B_OK) return status;
        // A status other than B_OK from the lambda stops EachEntry and comes back as its result,
        // so a cancel or a failed write skips End.
        status = archive->EachEntry(journal.name, [&](const ArchivedEntry& entry) {
            if (_Cancelled()) return B_CANCELED;
            status_t written = writer->Write(ExportedFrom(entry, journal.title));
            if (written != B_OK) return written;
            // For 250 entries this reports at 100 and 200; _Run reports the 250.
            if (++fWritten % kProgressStep == 0 && fProgress) fProgress(fWritten, fTotal);
            return B_OK;
        });
        if (status != B_OK) return status;
        return writer->End();
    }

    bool _Cancelled() const { return fCancel != nullptr && fCancel->load(); }

    const ExportRequest& fRequest;
    const std::atomic<bool>* fCancel;
    const ArchiveExport::ProgressFunction& fProgress;
    int64 fWritten = 0;
    int64 fTotal = 0;
};

}  // namespace

ExportResult ArchiveExport::Run(const ExportRequest& request, const std::atomic<bool>* cancel,
                                const ProgressFunction& progress) {
    return Export(request, cancel, progress).Run();
}
